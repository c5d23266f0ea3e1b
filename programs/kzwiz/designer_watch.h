#pragma once
// The wizard's watch over the designer that started it: the designer's
// end, however it comes (closed, killed, crashed), and a request to end
// the wizard itself (SIGTERM, SIGHUP, SIGINT) are heard in the event loop,
// so that the wizard ends and removes its work files rather than stay up
// for nobody.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace kz::kzwiz {

class DesignerWatch : public QObject {
    Q_OBJECT
public:
    // Watches this program's termination requests from now on, so that a
    // request made while a start-up box is up is heard too.
    DesignerWatch();
    ~DesignerWatch() override;
    // Watches the process as well (none when 0). When the process is gone
    // already, ended comes at once from the event loop.
    void watchDesigner(int designerProcess);

Q_SIGNALS:
    // The designer has ended, or this program was asked to end.
    void ended();

private:
    void hear();
    int processEnd_ = -1;
    std::unique_ptr<QSocketNotifier> processNotifier_;
    std::unique_ptr<QSocketNotifier> requestNotifier_;
    bool heard_ = false;
};

}  // namespace kz::kzwiz
