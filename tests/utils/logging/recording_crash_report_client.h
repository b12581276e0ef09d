#pragma once

#include "utils/logging/crash_reporting.h"

#include <vector>

// A crash-report client that keeps what it is asked to send, for tests to read.
class RecordingCrashReportClient final : public CrashReportClient {
public:
    void sendEvent(const CrashReportEvent& event) override { events.push_back(event); }
    void sendLogLine(const CrashReportLogLine& line) override { logLines.push_back(line); }
    void sendFeedback(const CrashReportFeedback& feedback) override { feedbacks.push_back(feedback); }

    std::vector<CrashReportEvent> events;
    std::vector<CrashReportLogLine> logLines;
    std::vector<CrashReportFeedback> feedbacks;
};
