#pragma once

#include <QObject>
#include <QString>

// The stream of install links that the system hands to the running program (the link
// scheme's activations while it runs). Start-up creates the process's one stream; the
// install-link handler listens to it. The platform side calls activate().
class AppLinks final : public QObject {
    Q_OBJECT

public:
    AppLinks() = default;
    Q_DISABLE_COPY_MOVE(AppLinks)

    void activate(const QString& link) { emit linkActivated(link); }

signals:
    void linkActivated(const QString& link);
};
