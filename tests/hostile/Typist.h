#pragma once
// A hostile user: picks boxes (every QLineEdit and QComboBox found in the given windows)
// at random from a seeded generator, types random keys into them, pastes odd texts,
// commits input-method text, and moves the focus between boxes and windows. After every step that can leave a box it
// checks the messages shown against the box's rule (tests/hostile/EntryRules.h), and
// hands the step's window to the caller's check of the wire.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <random>
#include <vector>

#include "tests/hostile/EntryRules.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace ordalis::test {

class RecordingUiPrompt;

class Typist {
public:
    struct Hooks {
        std::function<void()> settle;  // lets the program finish what a step started
        std::function<void(const QString& window, const QString& trail)> checkWire;
    };

    Typist(uint32_t seed, RecordingUiPrompt& prompt, Hooks hooks);

    // Every box of the windows, found by walking their widget trees.
    void Collect(const std::vector<QWidget*>& windows);
    // Every box with a rule once in turn, whatever the seed: an entry its rule refuses and
    // one it accepts, each pasted over the box's text and finished by Enter.
    void Sweep();
    // Runs this many rounds: reach a box, edit it one to three times, maybe leave it.
    void Run(int rounds);

    // Makes window the active one, as a click on it does; false at the deadline.
    static bool Activate(QWidget* window);
    // Chooses the tab pages that hold w, as a user clicks a tab.
    static void ShowPage(QWidget* w);

    int BoxCount() const { return static_cast<int>(boxes_.size()); }
    QStringList BoxNames() const;
    int Refusals() const { return refusals_; }
    int Acceptances() const { return acceptances_; }

    // What a box with a rule went through: entries finished (Enter, Tab, focus moved)
    // that its rule refuses, shown one message, and that it accepts, shown none; an
    // untouched box left as the program filled it counts as neither.
    struct Tally {
        QWidget* window;
        QString name;  // window.box
        bool swept;    // reachable when the sweep came to it
        int refused;
        int accepted;
    };
    std::vector<Tally> Tallies() const;

private:
    struct Box {
        QPointer<QWidget> widget;  // the QLineEdit or QComboBox
        QLineEdit* edit;           // where text goes: the edit, a combo's line edit, or null
        QComboBox* combo;
        QWidget* window;
        QString windowName;
        QString name;
        const BoxRule* rule;
        // The text the program last put into the box, and whether the user edited it
        // since: leaving it untouched is an unchanged entry.
        QString programText;
        bool edited = false;
        bool swept = false;
        int refused = 0;
        int accepted = 0;
    };
    enum class Leave {
        None,          // no exit: typing inside the box
        Exit,          // Enter, Tab or another box of the window: the box's handler runs
        FocusMove,     // an Exit if the focus left the box
        WindowSwitch,  // another window took the focus: only a combo's edit may finish
        Dismiss,       // the window closed
    };

    void WatchTexts();
    bool Reachable(const Box& b) const;
    Box* Focused();
    void Reach(Box& b);
    void Edit(Box& b);
    void Keys(Box& b);
    void Paste(Box& b);
    void Compose(Box& b);
    void PasteText(Box& b, const QString& text, bool replace, bool menu);
    void Enter(Box& b, const QString& text);
    void SwitchWindow();
    void Step(const QString& what, Box* box, Leave leave, const std::function<void()>& act);
    static QString TextOf(const Box& b);
    QString Trail() const;
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::mt19937 rng_;
    uint32_t seed_;
    RecordingUiPrompt& prompt_;
    Hooks hooks_;
    std::vector<Box> boxes_;
    bool typing_ = false;  // a key or paste of the user is being delivered
    // The box it is delivered to: a step that runs an event loop (a context menu) lets the
    // poll refill other boxes meanwhile, and those texts are the program's.
    const void* typingBox_ = nullptr;
    QObject connections_;  // ends the text watches with the typist
    std::vector<QWidget*> windows_;
    QStringList trail_;
    int refusals_ = 0;
    int acceptances_ = 0;
};

}  // namespace ordalis::test
