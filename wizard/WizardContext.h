#pragma once
// What the wizard pages and the failure dialog work with, handed down from page to page.
class QWidget;

namespace ordalis {

class ConnectionAccess;
class UiPrompt;

struct WizardContext {
    ConnectionAccess& access;
    UiPrompt& prompt;
    QWidget* parent;         // the main window: parent and centring of the pages
    bool connected = false;  // OK on the address page started a connection
};

}  // namespace ordalis
