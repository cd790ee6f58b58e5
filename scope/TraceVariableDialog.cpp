/*
 * Lets the user pick the trace variable for one scope channel from two lists: categories on the
 * left and the variables of the clicked category on the right. ChooseTraceVariable drives it by
 * setting the channel, running FormShow and then running the dialog modally. FormShow clears the
 * result, puts up texts in the drive's language and preselects the channel's current variable.
 * Clicking a category refills the variable list and records which category it holds. The OK
 * handler turns the selection into a name and code that ChooseTraceVariable returns, or leaves the
 * result empty.
 */
#include "scope/TraceVariableDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/CaptureAccess.h"
#include "core/DriveAccess.h"
#include "core/TextPair.h"
#include "core/TraceVariables.h"
#include "core/UiPrompt.h"
#include "scope/TraceVariableChoice.h"

namespace ordalis {

namespace {
const TextPair kCaption{"第%1通道跟踪变量选择", "channel %1 Trace variables Selection"};
const TextPair kLabel1{"类型选项:", "Category: "};
const TextPair kLabel2{"跟踪变量", "Trace variables"};
const TextPair kOk{"确定", "Ok"};
const TextPair kCancel{"取消", "Cance"};
}  // namespace

TraceVariableDialog::TraceVariableDialog(DriveAccess& drive, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      drive_(drive) {
    setObjectName(QStringLiteral("TForm8"));
    // Modal with a fixed size, since every child below is placed at absolute coordinates inside
    // 340 x 232.
    setModal(true);
    setFixedSize(340, 232);
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(16, 8, 129, 18);
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setGeometry(184, 8, 138, 18);
    listBox1_ = new QListWidget(this);
    listBox1_->setObjectName(QStringLiteral("ListBox1"));
    listBox1_->setGeometry(16, 28, 129, 155);
    listBox2_ = new QListWidget(this);
    listBox2_->setObjectName(QStringLiteral("ListBox2"));
    listBox2_->setGeometry(184, 28, 138, 155);
    button1_ = new QPushButton(this);
    button1_->setObjectName(QStringLiteral("Button1"));
    button1_->setGeometry(72, 194, 75, 27);
    button2_ = new QPushButton(this);
    button2_->setObjectName(QStringLiteral("Button2"));
    button2_->setGeometry(200, 194, 75, 27);
    connect(listBox1_, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
    // FormShow cleared the result before the dialog ran, so cancelling leaves the name empty and
    // ChooseTraceVariable returns an empty choice.
    connect(button2_, &QPushButton::clicked, this, &QDialog::reject);  // the result stays cleared
    hide();
}

// Must run after SetDialogChannel, because both the caption and the preselection read
// dialogChannel_. Clearing the result here keeps a choice from an earlier run from leaking into
// this one.
void TraceVariableDialog::FormShow() {
    selectedName_.clear();
    selectedCode_ = 0;
    const uint8_t lang = drive_.Language();
    setWindowTitle(kCaption.Text(lang).arg(dialogChannel_));
    label1_->setText(kLabel1.Text(lang));
    label2_->setText(kLabel2.Text(lang));
    button1_->setText(kOk.Text(lang));
    button2_->setText(kCancel.Text(lang));
    listBox1_->clear();
    listBox1_->addItems(TraceCategories(lang));
    // dialogChannel_ counts from 1, so channel 3 reads TraceVariable[2]. Outside 1..TraceChannels
    // the code is taken as 0 and nothing is preselected.
    const int channel = dialogChannel_ - 1;
    const int code = channel >= 0 && channel < TraceChannels ? drive_.Capture().Trace().TraceVariable[channel] : 0;
    int category = 0, position = 0;
    // With code 0, or a code FindTraceVariable does not know, the variable list stays empty until
    // a category is clicked.
    if (code != 0 && FindTraceVariable(code, category, position)) {
        FillVariables(category);
        // Only what exists in this language is selected.
        if (category < listBox1_->count()) listBox1_->setCurrentRow(category);
        if (position < listBox2_->count()) listBox2_->setCurrentRow(position);
    }
}

void TraceVariableDialog::FillVariables(int category) {
    listBox2_->clear();
    listBox2_->addItems(TraceVariables(category, drive_.Language()));
    // No variable is current after a refill, so OK selects nothing until the user picks one.
    // listedCategory_ lets OK tell which category the right-hand list belongs to.
    listBox2_->setCurrentRow(-1);
    listedCategory_ = category;
}

void TraceVariableDialog::ListBox1Click() { FillVariables(listBox1_->currentRow()); }

void TraceVariableDialog::Button1Click() {
    const int category = listBox1_->currentRow();
    const int position = listBox2_->currentRow();
    // A variable counts only if it is current and selected, and the right-hand list still belongs
    // to the highlighted category. Otherwise the position would index the wrong category's table.
    if (position >= 0 && listBox2_->currentItem() && listBox2_->currentItem()->isSelected() &&
        category == listedCategory_) {
        selectedName_ = listBox2_->currentItem()->text();
        selectedCode_ = TraceVariableCode(category, position);
    } else if (category == 0) {
        // Choosing the first category with no variable selected reports that category's own text
        // with code 0, which ChooseTraceVariable still returns as a valid choice.
        selectedName_ = listBox1_->item(0)->text();
        selectedCode_ = 0;
    }
    // Otherwise (a category without a variable, none at all, or a variable list left
    // from an earlier channel): no selection.
    accept();
}

QDialog* CreateTraceVariableDialog(DriveAccess& drive, QWidget* parent) {
    return new TraceVariableDialog(drive, parent);
}

// Returns an empty choice when the dialog is not a TraceVariableDialog, and also when it ends with
// no name.
TraceChoice ChooseTraceVariable(QDialog& dialog, int channel) {
    auto* d = qobject_cast<TraceVariableDialog*>(&dialog);
    if (!d) return {};
    d->SetDialogChannel(channel);
    d->FormShow();
    d->Drive().Prompt().ExecModal(*d);
    if (d->SelectedName().isEmpty()) return {};
    return {true, d->SelectedName(), d->SelectedCode()};
}

}  // namespace ordalis
