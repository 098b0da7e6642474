// Building a dialog's widgets from its template in the resource table.
#include "ui/qt/template_dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QValidator>
#include <algorithm>
#include <string>

#include "ui/resource_ids.h"
#include "platform/unicode_text.h"

namespace gw::ui {

namespace {

// The 52 letters whose combined advance DialogUnits averages into the horizontal base unit.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

QString FromUtf8(const char* text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// Keeps an edit's text within a number of UTF-8 bytes: what is typed or pasted beyond
// them is cut off at a character's boundary, as the field's reader would cut it.
class Utf8Limit : public QValidator {
 public:
  Utf8Limit(int bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}
  // This never answers Invalid or Intermediate. Over-long input is rewritten to its longest prefix
  // that fits at a character boundary and then accepted, so pasting too much keeps the start of
  // the text instead of being refused.
  State validate(QString& input, int& position) const override {
    const QByteArray bytes = input.toUtf8();
    if (bytes.size() <= bytes_) return Acceptable;
    // cut has room for the limit plus one byte; kept is how many bytes the cut copy holds, and
    // only those form the new text.
    std::string cut(static_cast<std::size_t>(bytes_) + 1, '\0');
    const std::size_t kept = platform::CopyCutAtCharacter(
        cut.data(), cut.size(), std::string_view(bytes.constData(), bytes.size()));
    input = QString::fromUtf8(cut.data(), static_cast<qsizetype>(kept));
    position = std::min(position, static_cast<int>(input.size()));
    return Acceptable;
  }

 private:
  int bytes_;
};

// A window made from a dialog template is a dialog to assistive technology, whatever
// widget class carries it.
QAccessibleInterface* DialogAccessible(const QString& /*className*/, QObject* object) {
  // Returning null for every other object lets Qt ask its other factories, so only marked windows
  // change role.
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr || !widget->property(kTemplateWindow).toBool()) return nullptr;
  return new QAccessibleWidget(widget, QAccessible::Dialog);
}

}  // namespace

// Example: if the 52 letters measure 338 pixels, 338 / 26 = 13, plus 1 gives 14, halved gives 7,
// which is 6.5 rounded up; for 312 pixels the base is 6.
DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average of the 52 letters, rounded as the dialog manager rounds it.
  baseX_ = (metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) / 26 + 1) / 2;
  baseY_ = metrics.height();
}

// Both edges are converted and then subtracted, rather than the size, so neighbouring controls
// meet without a pixel gap. With baseX 6, x 7 and width 285 give left 10 and right 292 * 6 / 4 =
// 438, so the width is 428, where 285 * 6 / 4 alone would give 427.
QRect DialogUnits::ToPixels(const DialogRect& place) const {
  const int left = place.x * baseX_ / 4;
  const int top = place.y * baseY_ / 8;
  const int right = (place.x + place.width) * baseX_ / 4;
  const int bottom = (place.y + place.height) * baseY_ / 8;
  return QRect(left, top, right - left, bottom - top);
}

QSize DialogUnits::ToPixels(short width, short height) const {
  return QSize(width * baseX_ / 4, height * baseY_ / 8);
}

TemplateDialog::TemplateDialog(const DialogTemplate& dialog, QWidget* parent)
    : QWidget(parent) {
  // Only a top-level popup is marked: pages, which lack kPopup, and popups given a parent keep
  // their own accessible role.
  if ((dialog.style & kPopup) != 0 && parent == nullptr) {
    // The function-local static runs the install once per process, however many dialogs are made.
    static const bool installed = (QAccessible::installFactory(DialogAccessible), true);
    static_cast<void>(installed);
    setProperty(kTemplateWindow, true);
  }
  const DialogUnits units(font());
  // Only the template's width and height are used here; its x and y leave placing to the caller.
  setFixedSize(units.ToPixels(dialog.place.width, dialog.place.height));
  if (dialog.caption[0] != '\0') setWindowTitle(FromUtf8(dialog.caption));
  QLabel* label = nullptr;  // the static text just before, if any
  for (int i = 0; i < dialog.controlCount; ++i) {
    const ControlTemplate& control = dialog.controls[i];
    QWidget* widget = MakeControl(control);
    widget->setGeometry(units.ToPixels(control.place));
    // For screen readers a static text labels the control after it that has an id. A
    // fixed text also names an edit; a static with an id changes (the Working dialog's
    // label), so its edit takes the name from it as it stands.
    const bool fixedLabel = label != nullptr && label->objectName().isEmpty();
    // Only the control right after a static is labelled: label is read here and replaced at the
    // end of each pass, so any other control in between ends the pairing.
    if (label != nullptr && control.id != kNoId) label->setBuddy(widget);
    if (control.kind == ControlKind::Edit && fixedLabel) widget->setAccessibleName(label->text());
    label = control.kind == ControlKind::Static ? static_cast<QLabel*>(widget) : nullptr;
    // The three vectors grow together, so one index names a control, its id and its template
    // style.
    controls_.push_back(widget);
    ids_.push_back(control.id);
    styles_.push_back(control.style);
  }
}

QWidget* TemplateDialog::MakeControl(const ControlTemplate& control) {
  const QString text = FromUtf8(control.text);
  const int id = control.id;
  const bool tabStop = (control.style & kTabStop) != 0;
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(text, this);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setTextFormat(Qt::PlainText);
      label->setTextInteractionFlags(Qt::NoTextInteraction);
      widget = label;
      break;
    }
    case ControlKind::GroupBox:
      // A group box without text becomes a sunken horizontal line, as the separator on the
      // certificate page does.
      if (text.isEmpty()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        widget = line;
      } else {
        widget = new QGroupBox(text, this);
      }
      widget->setFocusPolicy(Qt::NoFocus);
      break;
    case ControlKind::Edit:
      if ((control.style & kMultiLine) != 0) {
        auto* edit = new QPlainTextEdit(this);
        edit->setReadOnly((control.style & kReadOnly) != 0);
        // Tab moves focus instead of inserting a tab character, so the multi-line text does not
        // trap the keyboard.
        edit->setTabChangesFocus(true);
        if ((control.style & kAutoHScroll) != 0) edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        if ((control.style & kVScroll) != 0) {
          edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        if ((control.style & kReadOnly) != 0) {
          edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard |
                                        Qt::TextSelectableByMouse);
        }
        connect(edit, &QPlainTextEdit::textChanged, this, [this, id] { Command(id, EN_CHANGE); });
        widget = edit;
      } else {
        auto* edit = new QLineEdit(this);
        if ((control.style & kPassword) != 0) edit->setEchoMode(QLineEdit::Password);
        // Holds typed and pasted text to kEditTextLimit UTF-8 bytes; the validator is parented to
        // the edit and goes with it.
        edit->setValidator(new Utf8Limit(kEditTextLimit, edit));
        connect(edit, &QLineEdit::textChanged, this, [this, id] { Command(id, EN_CHANGE); });
        widget = edit;
      }
      widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
      break;
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, this);
      // Focus alone never makes a button the default; only kDefaultButton does, and DefaultButton
      // also requires it to be enabled.
      button->setAutoDefault(false);
      button->setDefault((control.style & kDefaultButton) != 0);
      connect(button, &QPushButton::clicked, this, [this, id] { Command(id, BN_CLICKED); });
      button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
      widget = button;
      break;
    }
    case ControlKind::AutoRadioButton: {
      auto* radio = new QRadioButton(text, this);
      // clicked fires only on user activation, so Check setting a radio raises no BN_CLICKED.
      connect(radio, &QRadioButton::clicked, this, [this, id] { Command(id, BN_CLICKED); });
      radio->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
      widget = radio;
      break;
    }
    case ControlKind::TabControl: {
      auto* tabs = new QTabWidget(this);
      tabs->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
      widget = tabs;
      break;
    }
  }
  if (control.kind == ControlKind::Static) widget->setFocusPolicy(Qt::NoFocus);
  // The name marks a control as having an id; the constructor reads an empty name as a static that
  // never changes.
  if (id != kNoId) widget->setObjectName(QStringLiteral("control%1").arg(id));
  return widget;
}

QWidget* TemplateDialog::Control(int id) const {
  // kNoId is shared by every unnamed control, so it never finds one; otherwise the first control
  // with the id is returned.
  if (id == kNoId) return nullptr;
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] == id) return controls_[i];
  }
  return nullptr;
}

QWidget* TemplateDialog::ControlHolding(const QWidget* widget) const {
  // Walks up from widget to the ancestor that is a direct child of this dialog. A direct child
  // that is not a template control, or a widget outside the dialog, gives null.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w->parentWidget() == this) {
      for (QWidget* control : controls_) {
        if (control == w) return control;
      }
      return nullptr;
    }
  }
  return nullptr;
}

std::vector<TabItem> TemplateDialog::TabItems() const {
  std::vector<TabItem> items;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    // Visibility is taken relative to this dialog, so a control on a page not yet shown still
    // counts as visible unless it is hidden itself.
    items.push_back(TabItem{(styles_[i] & kTabStop) != 0, controls_[i]->isEnabled(),
                            controls_[i]->isVisibleTo(this)});
  }
  return items;
}

QPushButton* TemplateDialog::DefaultButton() const {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    // The first enabled control with kDefaultButton wins; the cast gives null if that control is
    // not a push button.
    if ((styles_[i] & kDefaultButton) != 0 && controls_[i]->isEnabled()) {
      return qobject_cast<QPushButton*>(controls_[i]);
    }
  }
  return nullptr;
}

void TemplateDialog::Command(int id, int code) {
  if (handler_) handler_(id, code);
}

void TemplateDialog::GetText(int id, char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return;
  QString text;
  // An unknown id, or a kind without text such as a group box or tab control, yields an empty
  // text.
  QWidget* widget = Control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    text = edit->text();
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget)) {
    text = multi->toPlainText();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    text = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    text = button->text();
  }
  const QByteArray bytes = text.toUtf8();
  platform::CopyCutAtCharacter(buffer, static_cast<std::size_t>(size),
                               std::string_view(bytes.constData(), bytes.size()));
}

void TemplateDialog::SetText(int id, const char* text) {
  QWidget* widget = Control(id);
  QString value = FromUtf8(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(value);
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget)) {
    // CR LF pairs become a single LF, so each line break shows once in the plain-text edit.
    multi->setPlainText(value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(value);
  }
}

void TemplateDialog::Enable(int id, bool enabled) {
  if (QWidget* widget = Control(id)) widget->setEnabled(enabled);
}

bool TemplateDialog::IsEnabled(int id) const {
  const QWidget* widget = Control(id);
  return widget != nullptr && widget->isEnabled();
}

bool TemplateDialog::IsChecked(int id) const {
  const auto* button = qobject_cast<const QAbstractButton*>(Control(id));
  return button != nullptr && button->isChecked();
}

void TemplateDialog::Check(int id) {
  // Radio buttons are auto-exclusive, so checking one unchecks the others among its siblings; no
  // BN_CLICKED follows.
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->setChecked(true);
}

}  // namespace gw::ui
