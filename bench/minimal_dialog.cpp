// The comparison for the window start benchmark: the least a Qt Widgets program does to
// show a dialog with the main window's controls, of the same kinds, with the same texts, in
// the same places (its two pages in a tab control), read from the program's own table.
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "ui/resource_ids.h"
#include "ui/resource_table.h"

namespace {

// Fixed dialog units, with no font metrics asked for (the program measures its font).
QRect Place(const gw::ui::DialogRect& place) {
  return QRect(place.x * 3 / 2, place.y * 2, place.width * 3 / 2, place.height * 2);
}

const gw::ui::DialogTemplate& Template(int id) {
  const gw::ui::ResourceTable& table = gw::ui::ProgramResourceTable();
  for (int i = 0; i < table.dialogCount; ++i) {
    if (table.dialogs[i].id == id) return table.dialogs[i];
  }
  return table.dialogs[0];
}

const char* String(int id) {
  const gw::ui::ResourceTable& table = gw::ui::ProgramResourceTable();
  for (int i = 0; i < table.stringCount; ++i) {
    if (table.strings[i].id == id) return table.strings[i].text;
  }
  return "";
}

// The controls of a template as the plainest widgets of each kind; the tab control gets
// the two pages.
void AddControls(const gw::ui::DialogTemplate& dialog, QWidget* parent) {
  for (int i = 0; i < dialog.controlCount; ++i) {
    const gw::ui::ControlTemplate& control = dialog.controls[i];
    const QString text = QString::fromUtf8(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case gw::ui::ControlKind::Static: {
        auto* label = new QLabel(text, parent);
        label->setWordWrap(true);
        widget = label;
        break;
      }
      case gw::ui::ControlKind::GroupBox:
        if (text.isEmpty()) {
          widget = new QFrame(parent);
        } else {
          widget = new QGroupBox(text, parent);
        }
        break;
      case gw::ui::ControlKind::Edit: {
        auto* edit = new QLineEdit(parent);
        if ((control.style & gw::ui::kPassword) != 0) edit->setEchoMode(QLineEdit::Password);
        widget = edit;
        break;
      }
      case gw::ui::ControlKind::PushButton:
        widget = new QPushButton(text, parent);
        break;
      case gw::ui::ControlKind::AutoRadioButton:
        widget = new QRadioButton(text, parent);
        break;
      case gw::ui::ControlKind::TabControl: {
        auto* tabs = new QTabWidget(parent);
        for (const auto& [page, label] :
             {std::pair{gw::ui::IDD_CERTIFICATE_PAGE, gw::ui::IDS_TAB_CERTIFICATE},
              std::pair{gw::ui::IDD_GATEWAY_PAGE, gw::ui::IDS_TAB_GATEWAY}}) {
          auto* content = new QWidget(tabs);
          AddControls(Template(page), content);
          tabs->addTab(content, QString::fromUtf8(String(label)));
        }
        widget = tabs;
        break;
      }
    }
    widget->setGeometry(Place(control.place));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const gw::ui::DialogTemplate& main = Template(gw::ui::IDD_MAIN);
  QDialog dialog;
  dialog.setWindowTitle(QString::fromUtf8(main.caption));
  AddControls(main, &dialog);
  dialog.resize(Place(main.place).size());
  dialog.show();
  return QApplication::exec();
}
