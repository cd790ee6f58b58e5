/*
 * Limits what can be typed into a line edit and runs a callback when the entry is finished,
 * through an event filter owned by the edit. The filter's Exit keeps the callback from starting
 * again while it is still running. Also builds the two error texts in the chosen language.
 */
#include "dialogs/NumberEntry.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

#include "core/TextPair.h"

namespace ordalis {

namespace {

class NumberEntryFilter : public QObject {
public:
    NumberEntryFilter(QLineEdit* edit, bool decimal, std::function<void()> onExit)
        : QObject(edit), decimal_(decimal), onExit_(std::move(onExit)) {}

protected:
    // Enter is consumed, so the edit never sees it. Keys whose text is not one printable character
    // (arrows, Backspace, Delete) pass through. Otherwise only ASCII digits pass, plus '.' in
    // decimal mode: '7' passes, while 'a' and a full-width digit are dropped.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Exit();
                return true;
            }
            const QString text = key->text();
            if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) return false;
            const QChar c = text[0];
            return !(c.isDigit() && c.unicode() < 0x80) && !(decimal_ && c == u'.');
        }
        // FocusOut is still passed on after Exit, so the edit handles losing focus as usual.
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Exit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Exit() {
        if (running_) return;  // a message box of the handler runs a nested event loop
        running_ = true;
        onExit_();
        running_ = false;
    }
    bool decimal_;
    bool running_ = false;
    std::function<void()> onExit_;
};

}  // namespace

QString NotANumberText(uint8_t languageIndex, const QString& text, bool decimal) {
    const TextPair integer{"“%1”不是有效的整数", "'%1' is not a valid integer value"};
    const TextPair number{"“%1”不是有效的数值", "'%1' is not a valid number"};
    return (decimal ? number : integer).Text(languageIndex).arg(text);
}

QString RangeText(uint8_t languageIndex, const QString& min, const QString& max) {
    const TextPair text{"参数应在%1-%2之间!", "The value must be between %1 and %2!"};
    return text.Text(languageIndex).arg(min, max);
}

void AttachNumberEntry(QLineEdit* edit, bool decimal, std::function<void()> onExit) {
    edit->installEventFilter(new NumberEntryFilter(edit, decimal, std::move(onExit)));
}

}  // namespace ordalis
