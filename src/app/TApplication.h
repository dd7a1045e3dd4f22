#pragma once

#include <QApplication>

#include <exception>

// The program's application object. Qt lets no exception cross its event loop, so an
// exception thrown by an event handler is caught here, shown in an error box, and the
// program carries on with the next event.
// Qt's main thread only.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error box for an exception: critical icon, OK button, no owner window, the
    // exception's message as text (empty for an exception that is no std::exception).
    static void ShowException(std::exception_ptr error);
};
