/*
 * Turns the end of a watched process, or a request to end this program, into one ended signal.
 * Both sources are descriptors read through socket notifiers that lead to hear, which lets the
 * first event through and drops later ones. Where the process cannot be watched, a zero timer or a
 * death signal to this program takes the notifier's place.
 */
#include "programs/kzwiz/designer_watch.h"

#include <QTimer>
#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/process/process_watch.h"

namespace kz::kzwiz {

DesignerWatch::DesignerWatch() {
    if (const int requests = process::terminationRequests(); requests >= 0) {
        requestNotifier_ = std::make_unique<QSocketNotifier>(requests, QSocketNotifier::Read);
        connect(requestNotifier_.get(), &QSocketNotifier::activated, this, &DesignerWatch::hear);
    }
}

void DesignerWatch::watchDesigner(int designerProcess) {
    if (designerProcess <= 0 || heard_) return;
    processEnd_ = process::watchProcessEnd(designerProcess);
    if (processEnd_ >= 0) {
        processNotifier_ = std::make_unique<QSocketNotifier>(processEnd_, QSocketNotifier::Read);
        connect(processNotifier_.get(), &QSocketNotifier::activated, this, &DesignerWatch::hear);
    } else if (errno == ESRCH) {
        // Gone before the wizard came up.
        QTimer::singleShot(0, this, &DesignerWatch::hear);
    } else if (designerProcess == ::getppid()) {
        // No process watch on this system: the parent's death is told as a
        // termination request instead.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect sends no signal; its changed id shows this.
        if (::getppid() != designerProcess) QTimer::singleShot(0, this, &DesignerWatch::hear);
    }
}

DesignerWatch::~DesignerWatch() {
    // The notifier goes first, so that it does not outlive its descriptor.
    processNotifier_.reset();
    if (processEnd_ >= 0) ::close(processEnd_);
}

void DesignerWatch::hear() {
    if (heard_) return;
    heard_ = true;
    if (processNotifier_) processNotifier_->setEnabled(false);
    if (requestNotifier_) requestNotifier_->setEnabled(false);
    Q_EMIT ended();
}

}  // namespace kz::kzwiz
