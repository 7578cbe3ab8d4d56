#include "app/ui/TextFieldAccessible.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QTextBoundaryFinder>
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

namespace {

// The offsets where `text` divides into characters, words or sentences, from 0 to its length; a
// field holds one line, so lines and paragraphs are the whole text.
QList<int> boundaries(const QString& text, QAccessible::TextBoundaryType boundaryType) {
    QList<int> out{0};
    if (text.isEmpty()) return out;
    QTextBoundaryFinder::BoundaryType type;
    switch (boundaryType) {
        case QAccessible::CharBoundary:
            type = QTextBoundaryFinder::Grapheme;
            break;
        case QAccessible::WordBoundary:
            type = QTextBoundaryFinder::Word;
            break;
        case QAccessible::SentenceBoundary:
            type = QTextBoundaryFinder::Sentence;
            break;
        default:
            return {0, static_cast<int>(text.size())};
    }
    QTextBoundaryFinder finder(type, text);
    for (qsizetype at = finder.toNextBoundary(); at > out.back() && at <= text.size(); at = finder.toNextBoundary())
        out << static_cast<int>(at);
    if (out.back() != text.size()) out << static_cast<int>(text.size());
    return out;
}

}  // namespace

// Qt's own search for these pieces loops for ever at the end of any text (where the caret is after
// typing) and at offset 0 of a text that starts with no letter, as a mask does.
QString TextFieldAccessible::piece(int offset, QAccessible::TextBoundaryType boundaryType, int step, int* startOffset,
                                   int* endOffset) const {
    const QString shown = shownText();
    *startOffset = *endOffset = -1;
    if (offset < 0) offset = static_cast<int>(shown.size());
    if (offset > shown.size()) return {};
    // A mask has no words: it is characters, or one piece.
    if (masked() && boundaryType != QAccessible::CharBoundary) boundaryType = QAccessible::LineBoundary;
    const QList<int> cuts = boundaries(shown, boundaryType);
    const int pieces = static_cast<int>(cuts.size()) - 1;
    // The piece holding `offset`; at the end of the text the last one, but no character.
    int index = static_cast<int>(std::upper_bound(cuts.begin(), cuts.end(), offset) - cuts.begin()) - 1;
    if (index >= pieces && boundaryType != QAccessible::CharBoundary) index = pieces - 1;
    index += step;
    if (index < 0 || index >= pieces) return {};
    *startOffset = cuts[index];
    *endOffset = cuts[index + 1];
    return shown.mid(*startOffset, *endOffset - *startOffset);
}

QString TextFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                              int* endOffset) const {
    return piece(offset, boundaryType, -1, startOffset, endOffset);
}

QString TextFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const {
    return piece(offset, boundaryType, 1, startOffset, endOffset);
}

QString TextFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const {
    return piece(offset, boundaryType, 0, startOffset, endOffset);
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
