#pragma once

// The one-day toast of 1 April 2026: it offers the assistant "Dezuz Aded". "No thanks" turns
// it, in place, into the admission that it is a joke, with "Still no" and "Ok fine". Every
// answer is handed to `answer` (true: show the assistant's button that day) and the toast
// leaves.

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QLabel;

class AprilFools2026Toast final : public QFrame {
    Q_OBJECT

public:
    explicit AprilFools2026Toast(std::function<void(bool show)> answer, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(AprilFools2026Toast)

    bool hasDeclinedOnce() const { return declined_; }
    QString text() const;

private:
    void showOffer();
    void showAdmission();
    void addButton(const QString& objectName, const QString& label, std::function<void()> onPressed);
    void answerWith(bool show);

    std::function<void(bool)> answer_;
    QLabel* text_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    bool declined_ = false;
    bool answered_ = false;
};
