// What the login window needs of the main window that shows it: the two end flags, the
// operator panel of the status strip and the options window. The main window implements it;
// tests use a stand-in.
#pragma once

#include <QString>

class QWidget;

namespace qz::shell {

class LoginHost {
public:
    virtual ~LoginHost() = default;
    virtual QWidget* hostWindow() = 0;
    virtual void setEnter(bool loggedIn) = 0;          // `bEnter`
    virtual void setUnload(bool forced) = 0;           // `bUnload`
    virtual bool unloadRequested() const = 0;
    virtual void setOperatorPanel(const QString& name) = 0; // status strip, panel 3
    // The options window, modal over `owner`; until it exists this does nothing.
    virtual void showOptionsWindow(QWidget* owner) = 0;
};

} // namespace qz::shell
