#pragma once
// The title screen the designer shows at start-up while its frame is still
// disabled: our own drawing with the edition, version, build and the user's
// name and company, or a picture file of the user's own ([Defaults]
// TitleScreen). A top-most window without a frame; it closes at the end of
// the splash phase and before any message box, and never comes back.
#include <QImage>
#include <QWidget>
#include <string>

namespace kz {

struct SplashTexts {
    std::string edition;  // "Xbase Edition"
    std::string version;  // "Version 10.0"
    std::string build;    // "Build 10.0.012"
    std::string user;     // [User Info] UserName (the viewers: empty)
    std::string company;  // [User Info] Company
};

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    // titleScreen: the setting's value; "*" at its start means our own
    // drawing, anything else the path of a picture. A picture that cannot
    // be read leaves an invisible 1 x 1 window.
    SplashWindow(const std::string& titleScreen, SplashTexts texts, QWidget* owner);
    // The width in pixels the user's name and company are cut to.
    static constexpr int kNameWidth = 171;
    // The longest beginning of the text that fits in width pixels.
    static QString fitted(const QString& text, const QFontMetrics& metrics, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SplashTexts texts_;
    QImage picture_;
    bool ownDrawing_ = true;
};

}  // namespace kz
