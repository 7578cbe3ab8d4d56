#include "app/ui/TextFieldAccessible.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <algorithm>

namespace mossgate {
namespace {

// TextInput.Normal; every other echo mode hides what was typed.
constexpr int normalEcho = 0;

// The QML `Accessible` attached object is a child of the item it describes; Qt Quick shows a
// screen reader only the items that have one.
QObject* accessibleAttached(QObject* item) {
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child;
    return nullptr;
}

QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !item->inherits("QQuickTextInput") || !accessibleAttached(item)) return nullptr;
    return new TextFieldAccessible(item);
}

}  // namespace

TextFieldAccessible::TextFieldAccessible(QQuickItem* field) : QAccessibleObject(field) {}

void TextFieldAccessible::install() {
    // The factory installed last is asked first: put this one behind every other.
    QAccessible::removeFactory(&makeInterface);
    QAccessible::installFactory(&makeInterface);
}

QQuickItem* TextFieldAccessible::field() const {
    return static_cast<QQuickItem*>(object());
}

bool TextFieldAccessible::masked() const {
    return field()->property("echoMode").toInt() != normalEcho;
}

// The text, or as many mask characters (never the typed ones, even while the field shows the last
// one typed for a moment).
QString TextFieldAccessible::shownText() const {
    if (!masked()) return field()->property("text").toString();
    QString mask = field()->property("passwordCharacter").toString().left(1);
    if (mask.isEmpty()) mask = QStringLiteral("\u25cf");
    return mask.repeated(characterCount());
}

QVariant TextFieldAccessible::attachedProperty(const char* name) const {
    QObject* attached = accessibleAttached(field());
    return attached ? attached->property(name) : QVariant();
}

// An editable field unless the QML gave it another role (a read-only one shown as static text).
QAccessible::Role TextFieldAccessible::role() const {
    const int role = attachedProperty("role").toInt();
    return role == QAccessible::NoRole ? QAccessible::EditableText : static_cast<QAccessible::Role>(role);
}

QWindow* TextFieldAccessible::window() const {
    return field()->window();
}

// The nearest enclosing item a screen reader knows, or the window at the top; as Qt Quick does.
QAccessibleInterface* TextFieldAccessible::parent() const {
    QQuickWindow* win = field()->window();
    for (QQuickItem* p = field()->parentItem(); p; p = p->parentItem()) {
        if (win && p == win->contentItem()) return QAccessible::queryAccessibleInterface(win);
        if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p)) return iface;
    }
    return nullptr;
}

QString TextFieldAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
        case QAccessible::Name: {
            // Qt blanks Accessible.name once it marks the field a password field.
            const QString name = attachedProperty("name").toString();
            return name.isEmpty() ? field()->property("labelText").toString() : name;
        }
        case QAccessible::Description: {
            const QString description = attachedProperty("description").toString();
            return description.isEmpty() ? field()->property("placeholderText").toString() : description;
        }
        case QAccessible::Value:
            return shownText();
        default:
            return {};
    }
}

QAccessible::State TextFieldAccessible::state() const {
    QQuickItem* item = field();
    QAccessible::State s;
    s.passwordEdit = masked();
    s.editable = !item->property("readOnly").toBool();
    s.readOnly = !s.editable;
    s.selectableText = true;
    s.focusable = item->activeFocusOnTab();
    s.focused = item->hasActiveFocus();
    s.disabled = !item->isEnabled();
    s.invisible =
        !item->window() || !item->window()->isVisible() || !item->isVisible() || qFuzzyIsNull(item->opacity());
    return s;
}

QRect TextFieldAccessible::rect() const {
    QQuickItem* item = field();
    if (!item->window() || !item->isVisible()) return {};
    const QPoint topLeft = item->window()->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint());
    return {topLeft, QSize(qRound(item->width()), qRound(item->height()))};
}

void* TextFieldAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

void TextFieldAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0) return;
    *startOffset = field()->property("selectionStart").toInt();
    *endOffset = field()->property("selectionEnd").toInt();
}

int TextFieldAccessible::selectionCount() const {
    return field()->property("selectionStart").toInt() != field()->property("selectionEnd").toInt() ? 1 : 0;
}

void TextFieldAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TextFieldAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) QMetaObject::invokeMethod(field(), "deselect");
}

void TextFieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        QMetaObject::invokeMethod(field(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

int TextFieldAccessible::cursorPosition() const {
    return field()->property("cursorPosition").toInt();
}

void TextFieldAccessible::setCursorPosition(int position) {
    field()->setProperty("cursorPosition", std::clamp(position, 0, characterCount()));
}

QString TextFieldAccessible::text(int startOffset, int endOffset) const {
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = endOffset < 0 ? count : std::clamp(endOffset, startOffset, count);
    return shownText().mid(startOffset, endOffset - startOffset);
}

// Qt's own word and line search loops for ever at offset 0 of a text that starts with no letter,
// as a mask does; a mask has no words anyway.
QString TextFieldAccessible::maskedPiece(int offset, QAccessible::TextBoundaryType boundaryType, int step,
                                         int* startOffset, int* endOffset) const {
    const int count = characterCount();
    if (offset < 0) offset = count;
    *startOffset = *endOffset = -1;
    if (offset > count) return {};
    if (boundaryType == QAccessible::CharBoundary) {
        const int at = offset + step;
        if (at < 0 || at >= count) return {};
        *startOffset = at;
        *endOffset = at + 1;
    } else {
        if (step != 0 || count == 0) return {};
        *startOffset = 0;
        *endOffset = count;
    }
    return text(*startOffset, *endOffset);
}

QString TextFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                              int* endOffset) const {
    if (!masked()) return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    return maskedPiece(offset, boundaryType, -1, startOffset, endOffset);
}

QString TextFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const {
    if (!masked()) return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    return maskedPiece(offset, boundaryType, 1, startOffset, endOffset);
}

QString TextFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const {
    if (!masked()) return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    return maskedPiece(offset, boundaryType, 0, startOffset, endOffset);
}

int TextFieldAccessible::characterCount() const {
    return field()->property("length").toInt();
}

QRect TextFieldAccessible::characterRect(int offset) const {
    QQuickItem* item = field();
    QRectF local;
    if (!item->window() ||
        !QMetaObject::invokeMethod(item, "positionToRectangle", Q_RETURN_ARG(QRectF, local), Q_ARG(int, offset)))
        return {};
    const QRectF scene = item->mapRectToScene(local);
    return {item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize()};
}

int TextFieldAccessible::offsetAtPoint(const QPoint&) const {
    return -1;
}

QString TextFieldAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

QStringList TextFieldAccessible::actionNames() const {
    return {QAccessibleActionInterface::setFocusAction()};
}

void TextFieldAccessible::doAction(const QString& actionName) {
    if (actionName == QAccessibleActionInterface::setFocusAction()) field()->forceActiveFocus(Qt::OtherFocusReason);
}

}  // namespace mossgate
