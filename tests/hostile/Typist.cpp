#include "tests/hostile/Typist.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/uisupport/RecordingUiPrompt.h"

namespace ordalis::test {

namespace {

// What gets pasted: signs, exponents, several points, huge and boundary numbers, Chinese
// and full-width text, and nothing at all.
const char* const kPastes[] = {
    "abc", "-5", "-0", "+7", "1e9", "99999999999999999999", "1.2.3", "..", ".", "3,5", "一二三", "", "0",
    "65535", "65536", "32767", "32768", "-32768", "-32769", "3000", "3001", "2147483647", "2147483648",
    "-2147483649", "0042", "1.49", "1.491", "1.5", "30", "30.01", "0.49", "0.5", "6553.5", "6553.54",
    "6553.55", "100", "101", "12一", "１２", "NaN", "inf", "0x10", "1.", ".5", "000000000000000000001",
    "5.00000000000000000000001",
};

struct KeyChoice {
    Qt::Key key;
    char text;  // 0: no text
};
const KeyChoice kKeys[] = {
    {Qt::Key_0, '0'}, {Qt::Key_1, '1'}, {Qt::Key_2, '2'}, {Qt::Key_3, '3'}, {Qt::Key_5, '5'},
    {Qt::Key_7, '7'}, {Qt::Key_9, '9'}, {Qt::Key_A, 'a'}, {Qt::Key_E, 'e'}, {Qt::Key_X, 'x'},
    {Qt::Key_Minus, '-'}, {Qt::Key_Plus, '+'}, {Qt::Key_Period, '.'}, {Qt::Key_Comma, ','},
    {Qt::Key_Backspace, 0}, {Qt::Key_Delete, 0}, {Qt::Key_Home, 0}, {Qt::Key_End, 0},
    {Qt::Key_Return, 0}, {Qt::Key_Tab, 0}, {Qt::Key_Escape, 0},
};

// Ctrl+A and Ctrl+V as a keyboard sends them: with their control characters as text.
void ControlKey(QWidget* target, Qt::Key key, char16_t control) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QString(QChar(control)));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, QString(QChar(control)));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

QString RandomNumber(std::mt19937& rng) {
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    QString s;
    if (pick(4) == 0) s += pick(2) ? u'-' : u'+';
    const int length = 1 + pick(pick(5) == 0 ? 24 : 6);
    for (int i = 0; i < length; ++i) s += QChar(u'0' + pick(10));
    const int points = pick(6) == 0 ? 2 : pick(3) == 0 ? 1 : 0;
    for (int p = 0; p < points; ++p) s.insert(pick(static_cast<int>(s.size()) + 1), u'.');
    return s;
}

// A value in the rule's units written as the box shows numbers.
QString Written(const BoxRule& r, int64_t v) {
    if (r.syntax != Syntax::Decimal) return QString::number(v);
    QString s = QString::number(v).rightJustified(r.digits + 1, u'0');
    s.insert(s.size() - r.digits, u'.');
    return s;
}

// A number at or near the rule's bounds, or inside them, written as the box shows numbers.
QString NearBounds(const BoxRule& r, std::mt19937& rng) {
    const auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    const int64_t choices[] = {r.min - 1, r.min, r.max, r.max + 1, pick(r.min, r.max), pick(r.min, r.max)};
    QString s = Written(r, choices[pick(0, 5)]);
    if (r.syntax == Syntax::Decimal && pick(0, 2) == 0) s += QString::number(pick(0, 9));  // a digit finer than the unit
    return s;
}

}  // namespace

Typist::Typist(uint32_t seed, RecordingUiPrompt& prompt, Hooks hooks)
    : rng_(seed), seed_(seed), prompt_(prompt), hooks_(std::move(hooks)) {}

void Typist::Collect(const std::vector<QWidget*>& windows) {
    windows_ = windows;
    for (QWidget* w : windows) {
        for (QComboBox* c : w->findChildren<QComboBox*>()) {
            if (c->window() != w) continue;  // a box of another window parented to this one
            boxes_.push_back({c, c->lineEdit(), c, w, w->objectName(), c->objectName(),
                              FindBoxRule(w->objectName(), c->objectName()), {}, false});
        }
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
            if (e->window() != w || qobject_cast<QComboBox*>(e->parentWidget())) continue;  // a combo's own edit
            boxes_.push_back({e, e, nullptr, w, w->objectName(), e->objectName(),
                              FindBoxRule(w->objectName(), e->objectName()), {}, false});
        }
    }
    WatchTexts();
}

void Typist::WatchTexts() {
    for (size_t i = 0; i < boxes_.size(); ++i) {
        Box& b = boxes_[i];
        if (!b.edit) continue;
        b.programText = b.edit->text();
        b.edited = b.programText.isEmpty();  // never filled: judged by its rule
        QObject::connect(b.edit, &QLineEdit::textChanged, &connections_, [this, i](const QString& text) {
            const bool typed = typing_ && typingBox_ == &boxes_[i];
            boxes_[i].edited = typed;
            if (!typed) boxes_[i].programText = text;
        });
    }
}

QStringList Typist::BoxNames() const {
    QStringList names;
    for (const Box& b : boxes_) names << b.windowName + u'.' + b.name;
    return names;
}

std::vector<Typist::Tally> Typist::Tallies() const {
    std::vector<Tally> tallies;
    for (const Box& b : boxes_)
        if (b.rule) tallies.push_back({b.window, b.windowName + u'.' + b.name, b.swept, b.refused, b.accepted});
    return tallies;
}

void Typist::Sweep() {
    for (Box& b : boxes_) {
        if (::testing::Test::HasFatalFailure()) return;
        if (!b.rule || !Reachable(b)) continue;
        b.swept = true;
        const BoxRule& r = *b.rule;
        // Past the upper bound, then nothing at all: the second only if the box's keys
        // or its program turned the first into an entry it takes.
        for (const QString& bad : {Written(r, r.max + 1), QString()}) {
            if (b.refused > 0) break;
            Enter(b, bad);
        }
        // Inside the range and unlike the box's text, so that it is a change the window
        // writes.
        for (const int64_t v : {r.min + (r.max - r.min) / 2, r.min, r.max}) {
            if (b.accepted > 0) break;
            if (Written(r, v) != TextOf(b)) Enter(b, Written(r, v));
        }
    }
}

void Typist::Enter(Box& b, const QString& text) {
    Reach(b);
    if (Focused() != &b) return;
    PasteText(b, text, true, false);
    if (Focused() != &b) return;
    Step(QStringLiteral("Return"), &b, Leave::Exit, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
}

void Typist::Run(int rounds) {
    for (int round = 0; round < rounds && !::testing::Test::HasFatalFailure(); ++round) {
        if (Pick(10) == 0) SwitchWindow();
        // Boxes that write get two picks in three: they are where entries can go wrong.
        std::vector<Box*> open, writing;
        for (Box& b : boxes_)
            if (Reachable(b)) (b.rule ? writing : open).push_back(&b);
        if (!writing.empty() && (open.empty() || Pick(3) != 0)) std::swap(open, writing);
        if (open.empty()) return;
        Box& b = *open[static_cast<size_t>(Pick(static_cast<int>(open.size())))];
        Reach(b);
        for (int n = 1 + Pick(3); n > 0 && Focused() == &b; --n) Edit(b);
        if (Focused() != &b) continue;  // a Tab among the keys left it already
        switch (Pick(3)) {
            case 0: Step(QStringLiteral("Return"), &b, Leave::Exit, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }); break;
            case 1: Step(QStringLiteral("Tab"), &b, Leave::Exit, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }); break;
            default: break;  // the next round moves the focus away
        }
    }
}

bool Typist::Reachable(const Box& b) const {
    if (!b.widget || !b.window->isVisible() || !b.widget->isEnabled()) return false;
    // A box on another tab page can be reached by choosing the page; one hidden for the
    // model (visible false on itself) cannot.
    return !b.widget->isHidden();
}

Typist::Box* Typist::Focused() {
    QWidget* f = QApplication::focusWidget();
    if (!f) return nullptr;
    for (Box& b : boxes_)
        if (f == b.widget || (b.edit && f == b.edit)) return &b;
    return nullptr;
}

void Typist::ShowPage(QWidget* w) {
    for (QWidget* child = w; child && !child->isWindow(); child = child->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget());
        if (!stack || stack->currentWidget() == child) continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(child);
        else
            stack->setCurrentWidget(child);
    }
}

bool Typist::Activate(QWidget* window) {
    window->activateWindow();
    // The platform window turns active before the application hears of it.
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

void Typist::SwitchWindow() {
    std::vector<QWidget*> shown;
    for (QWidget* w : windows_)
        if (w->isVisible()) shown.push_back(w);
    if (shown.empty()) return;
    QWidget* w = shown[static_cast<size_t>(Pick(static_cast<int>(shown.size())))];
    Box* from = Focused();
    Step(QStringLiteral("activate ") + w->objectName(), from, Leave::WindowSwitch, [&] { Activate(w); });
}

void Typist::Reach(Box& b) {
    Box* from = Focused();
    if (b.window != QApplication::activeWindow()) {
        Step(QStringLiteral("activate ") + b.windowName, from, Leave::WindowSwitch, [&] { Activate(b.window); });
        from = Focused();
        if (from && from->window != b.window) from = nullptr;
    }
    if (from == &b) return;
    // Choosing a tab page gives the focus to the box last used on it, if the focus was on
    // the page that goes.
    Step(QStringLiteral("page of ") + b.windowName + u'.' + b.name, from, Leave::FocusMove, [&] { ShowPage(b.widget); });
    from = Focused();
    if (from == &b) return;
    Step(QStringLiteral("focus ") + b.windowName + u'.' + b.name, from, Leave::FocusMove,
         [&] { b.widget->setFocus(Qt::MouseFocusReason); });
}

void Typist::Edit(Box& b) {
    const int kind = Pick(5);
    if (kind < 2)
        Keys(b);
    else if (kind < 4)
        Paste(b);
    else
        Compose(b);
}

// Text an input method commits, as a Chinese user types it: no key event that a key
// filter could stop comes with it.
void Typist::Compose(Box& b) {
    static const char* const kComposed[] = {"一二三", "１２３", "五", "3", "。", "－１"};
    const QString text = QString::fromUtf8(kComposed[Pick(std::size(kComposed))]);
    Step(QStringLiteral("compose '%1'").arg(text), &b, Leave::None, [&] {
        QWidget* target = QApplication::focusWidget();
        if (!target) return;
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(target, &commit);
    });
}

void Typist::Keys(Box& b) {
    const int count = 1 + Pick(10);
    for (int i = 0; i < count && b.widget && Focused() == &b; ++i) {
        const KeyChoice& k = kKeys[Pick(std::size(kKeys))];
        QWidget* target = QApplication::focusWidget();
        const auto click = [target, k] {
            if (k.text)
                QTest::keyClick(target, k.text);
            else
                QTest::keyClick(target, k.key);
        };
        Leave leave = Leave::None;
        if (k.key == Qt::Key_Return || k.key == Qt::Key_Tab) leave = Leave::Exit;
        if (k.key == Qt::Key_Escape && qobject_cast<QDialog*>(b.window)) leave = Leave::Dismiss;
        const QString name = k.text ? QString(QChar::fromLatin1(k.text)) : QKeySequence(k.key).toString();
        Step(QStringLiteral("key ") + name, &b, leave, click);
    }
}

void Typist::Paste(Box& b) {
    const int kind = Pick(b.rule ? 4 : 3);
    const QString text = kind == 0   ? RandomNumber(rng_)
                         : kind == 3 ? NearBounds(*b.rule, rng_)
                                     : QString::fromUtf8(kPastes[Pick(std::size(kPastes))]);
    const bool replace = Pick(3) != 0;
    const bool menu = Pick(2) == 0;  // the context menu's Paste, which no key filter sees
    PasteText(b, text, replace, menu);
}

void Typist::PasteText(Box& b, const QString& text, bool replace, bool menu) {
    const QString what = QStringLiteral("paste%1%2 '%3'")
                             .arg(QLatin1String(replace ? " over all" : ""), QLatin1String(menu ? " (menu)" : ""), text);
    Step(what, &b, Leave::None, [&] {
        QGuiApplication::clipboard()->setText(text);
        QWidget* target = QApplication::focusWidget();
        if (!target) return;
        if (replace) {
            if (b.edit)
                b.edit->selectAll();
            else
                ControlKey(target, Qt::Key_A, 0x01);
        }
        if (menu && b.edit && !b.edit->isReadOnly())
            b.edit->paste();
        else
            ControlKey(target, Qt::Key_V, 0x16);
    });
}

QString Typist::TextOf(const Box& b) {
    if (!b.widget) return {};
    return b.edit ? b.edit->text() : b.combo ? b.combo->currentText() : QString();
}

void Typist::Step(const QString& what, Box* box, Leave leave, const std::function<void()>& act) {
    const QString text = box ? TextOf(*box) : QString();
    trail_ << what + QStringLiteral(" (") + (box ? box->windowName + u'.' + box->name + QStringLiteral(" '") + text + u'\'' : QString()) +
                  u')';
    if (trail_.size() > 12) trail_.removeFirst();
    const qsizetype before = prompt_.messages.size();
    // Judged by the box as it was left: leaving may refill an untouched box.
    const bool asFilled = box && box->programText == text;
    const bool untouched = asFilled && !box->edited;
    typing_ = leave == Leave::None;
    typingBox_ = box;
    act();
    typing_ = false;
    typingBox_ = nullptr;
    hooks_.settle();
    if (leave == Leave::FocusMove) leave = box && Focused() != box ? Leave::Exit : Leave::None;
    const qsizetype shown = prompt_.messages.size() - before;

    // How many messages the step may show: [least, most].
    int least = 0, most = 0;
    if (box && box->rule && leave != Leave::None) {
        // The program's own text left untouched is unchanged; typed back over itself, the
        // program may take it for unchanged or judge it.
        Verdict v = untouched ? Verdict::Accept : Judge(*box->rule, text);
        if (asFilled && v == Verdict::Refuse) v = Verdict::Either;
        const bool editableCombo = box->combo && box->edit;
        if (v == Verdict::Accept) {
            ++acceptances_;
            if (leave == Leave::Exit && !untouched) ++box->accepted;
        } else {
            ++refusals_;
            most = 1;
            // A combo's edit finishes again on leaving only when its text changed since.
            const bool must = v == Verdict::Refuse && leave == Leave::Exit &&
                              (!editableCombo || what == QLatin1String("Return") || what == QLatin1String("key Return"));
            if (must) {
                least = 1;
                ++box->refused;
            }
            // A number box keeps its text when another window takes the focus.
            if (leave == Leave::WindowSwitch && !editableCombo) most = 0;
        }
    }
    if (shown < least || shown > most) {
        ADD_FAILURE() << "seed " << seed_ << ": " << shown << " message(s) after '" << what.toStdString()
                      << "' with '" << text.toStdString() << "' in "
                      << (box ? (box->windowName + u'.' + box->name).toStdString() : std::string("no box"))
                      << ", expected " << least << ".." << most << "\nmessages: "
                      << prompt_.messages.mid(before).join(QStringLiteral(" | ")).toStdString()
                      << "\nlast steps:\n" << Trail().toStdString();
    }
    const QString window = box ? box->windowName : QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QString();
    hooks_.checkWire(window, Trail());
}

QString Typist::Trail() const { return QStringLiteral("  ") + trail_.join(QStringLiteral("\n  ")); }

}  // namespace ordalis::test
