// Starting a program and waiting for it without freezing the windows.
#include "dialogs/launcher/exec_and_wait.h"

#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include "dialogs/launcher/launcher_form.h"

namespace kz::launcher {

// Starts a program and keeps a local event loop turning until it ends. The signals are connected
// before the start, so that no early end or failure is missed. A quit sent before the loop runs
// has no effect, so the state is tested first and the loop is entered only for a process that is
// starting or running. If the loop is left early, a blocking wait takes over.
std::string ExecAndWait(const std::string& program, const std::vector<std::string>& arguments) {
    std::string commandLine = program;
    QStringList args;
    for (const std::string& a : arguments) {
        args << qt(a);
        // This joined text serves the error message only; the process gets the arguments as a
        // list.
        commandLine += " " + a;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start(qt(program), args);
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) failedToStart = true;
    if (!failedToStart && process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failedToStart) return "Unable to execute: " + commandLine;
    if (process.state() != QProcess::NotRunning) process.waitForFinished(-1);
    return {};
}

}  // namespace kz::launcher
