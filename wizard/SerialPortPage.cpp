/*
 * Second wizard page: the user moves up to five of the probed ports from the left list into the
 * right list, and Next passes them in list order to AddressPage. Each item's text is the bare port
 * name. Two custom data roles hold the device path and adapter name from DescribePort; the
 * delegate appends the device's file name when drawing, and ShowDetail writes the full values
 * under the lists. Both lists drive the same detail label, so it follows whichever list's current
 * item changed last. Back ends with WizardBack and Cancel with WizardCloseAll, and a
 * WizardCloseAll from AddressPage is passed on the same way.
 */
#include "wizard/SerialPortPage.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "wizard/WizardContext.h"
#include "core/ConnectionAccess.h"
#include "core/UiPrompt.h"
#include "wizard/AddressPage.h"
#include "wizard/WizardText.h"
#include "wizard/WizardResult.h"

namespace ordalis {

namespace {
// AddClicked checks this before adding, so the chosen list never grows past five.
constexpr int kMaxChosenPorts = 5;
// Roles above Qt::UserRole keep the device and adapter apart from the display text, which stays
// the port name for ChosenPorts and the duplicate check.
constexpr int kDeviceRole = Qt::UserRole + 1;
constexpr int kAdapterRole = Qt::UserRole + 2;

// Shows "COM1  ttyUSB0" while the item's text stays the port name the pages work with.
class PortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the drawn text changes. A device of "/dev/ttyUSB0" adds "  ttyUSB0", and an empty
    // device leaves the port name alone.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString device = index.data(kDeviceRole).toString();
        if (!device.isEmpty()) option->text += QStringLiteral("  ") + QFileInfo(device).fileName();
    }
};
}  // namespace

SerialPortPage::SerialPortPage(WizardContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("TForm4");
    setFixedSize(371, 276);
    auto label = [this](const char* name, int x, int y, int w) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    auto button = [this](const char* name, int x, int y, int w) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setGeometry(x, y, w, 25);
        return b;
    };
    hintLabel_ = label("Label4", 8, 8, 355);
    availableLabel_ = label("Label1", 8, 32, 140);
    chosenLabel_ = label("Label2", 223, 32, 140);
    available_ = new QListWidget(this);
    available_->setObjectName("ListBox1");
    available_->setGeometry(8, 52, 140, 140);
    // Parented to the list so the delegate is deleted with it; setItemDelegate does not take
    // ownership.
    available_->setItemDelegate(new PortItemDelegate(available_));
    chosen_ = new QListWidget(this);
    chosen_->setObjectName("ListBox2");
    chosen_->setGeometry(223, 52, 140, 140);
    chosen_->setItemDelegate(new PortItemDelegate(chosen_));
    // The current port's device and USB adapter in full.
    portDetail_ = new QLabel(this);
    portDetail_->setObjectName("PortDetail");
    portDetail_->setGeometry(8, 196, 355, 40);
    portDetail_->setWordWrap(true);
    portDetail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addButton_ = button("Button1", 156, 92, 59);
    removeButton_ = button("Button2", 156, 140, 59);
    backButton_ = button("Button3", 122, 242, 75);
    nextButton_ = button("Button4", 205, 242, 75);
    cancelButton_ = button("Button5", 288, 242, 75);
    nextButton_->setDefault(true);

    connect(addButton_, &QPushButton::clicked, this, &SerialPortPage::AddClicked);
    connect(available_, &QListWidget::itemDoubleClicked, this, &SerialPortPage::AddClicked);
    // Pressing a port moves focus to Add, so the keyboard acts on adding rather than on the
    // default Next.
    connect(available_, &QListWidget::itemPressed, this, [this] { addButton_->setFocus(); });
    connect(available_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) { ShowDetail(item); });
    connect(chosen_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) { ShowDetail(item); });
    connect(removeButton_, &QPushButton::clicked, this, &SerialPortPage::RemoveClicked);
    connect(chosen_, &QListWidget::itemDoubleClicked, this, &SerialPortPage::RemoveClicked);
    connect(backButton_, &QPushButton::clicked, this, [this] { done(WizardBack); });
    connect(nextButton_, &QPushButton::clicked, this, &SerialPortPage::NextClicked);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(WizardCloseAll); });
    Translate();
}

void SerialPortPage::showEvent(QShowEvent* event) {
    Translate();
    QDialog::showEvent(event);
}

void SerialPortPage::Translate() {
    const ConnectionAccess& s = ctx_.access;
    setWindowTitle(Text(s, {"连接向导-选择串口", "Select port"}));
    availableLabel_->setText(Text(s, {"可供选择的串口号", "valid Com Port Table"}));
    chosenLabel_->setText(Text(s, {"连接串口号", "Selection"}));
    hintLabel_->setText(Text(s, {"从可选列表中选择串口号", "Select Com Port from valid Com port Table"}));
    addButton_->setText(Text(s, {"(&A)>>", ">>(&A)"}));
    removeButton_->setText(Text(s, {"(&D)<<", "<<(&D)"}));
    backButton_->setText(Text(s, {"(&B)上一步", "&Back"}));
    nextButton_->setText(Text(s, {"(&N)下一步", "&Next"}));
    cancelButton_->setText(Text(s, {"(&C)取消", "&Cance"}));
}

void SerialPortPage::SetAvailablePorts(const QStringList& ports) {
    available_->clear();
    for (const QString& name : ports) {
        // Constructing an item with the list as parent appends it.
        auto* item = new QListWidgetItem(name, available_);
        const auto [device, adapter] = ctx_.access.DescribePort(name);
        item->setData(kDeviceRole, device);
        item->setData(kAdapterRole, adapter);
        // The tooltip reads "name: device - adapter". With an empty device it is just the name,
        // even when an adapter is known.
        item->setToolTip(device.isEmpty() ? name : name + ": " + device + (adapter.isEmpty() ? QString() : " - " + adapter));
    }
    // After clear the current item may be null, and ShowDetail then empties the label.
    ShowDetail(available_->currentItem());
}

void SerialPortPage::ShowDetail(const QListWidgetItem* item) {
    if (!item) {
        portDetail_->clear();
        return;
    }
    const QString device = item->data(kDeviceRole).toString();
    const QString adapter = item->data(kAdapterRole).toString();
    QString text = item->text();
    if (!device.isEmpty()) text += QStringLiteral(": ") + device;
    if (!adapter.isEmpty()) text += QStringLiteral("\n") + adapter;
    portDetail_->setText(text);
}

QStringList SerialPortPage::ChosenPorts() const {
    QStringList ports;
    for (int i = 0; i < chosen_->count(); ++i) ports << chosen_->item(i)->text();
    return ports;
}

void SerialPortPage::AddClicked() {
    const QListWidgetItem* item = available_->currentItem();
    // A current item can exist without being selected, for example after a ctrl-click deselects
    // it; then nothing is added.
    if (!item || !item->isSelected()) return;
    // The limit is checked before the duplicate test, so at five entries even re-adding a port
    // already listed shows the message.
    if (chosen_->count() >= kMaxChosenPorts) {
        ctx_.prompt.ShowText(Text(ctx_.access, {"最多有五个选项!", "Up to five options!"}));
        return;
    }
    // clone copies the text and both data roles, so the delegate and detail label work the same on
    // the chosen list; a port already chosen is silently skipped.
    if (chosen_->findItems(item->text(), Qt::MatchExactly).isEmpty()) chosen_->addItem(item->clone());
}

void SerialPortPage::RemoveClicked() {
    QListWidgetItem* item = chosen_->currentItem();
    // takeItem only detaches the item from the list; the delete frees it.
    if (item && item->isSelected()) delete chosen_->takeItem(chosen_->row(item));
}

void SerialPortPage::NextClicked() {
    // With nothing chosen the page stays open after the message.
    if (chosen_->count() == 0) {
        ctx_.prompt.ShowText(
            Text(ctx_.access, {"请选择一个有效的串口!", "Please select a valid communication port!"}));
        return;
    }
    // AddressPage is parented to the main window from the context, not to this page.
    AddressPage page(ctx_, ChosenPorts(), ctx_.parent);
    // A Back or other result returns to this page with the chosen list intact.
    if (ctx_.prompt.ExecModal(page) == WizardCloseAll) done(WizardCloseAll);
}

}  // namespace ordalis
