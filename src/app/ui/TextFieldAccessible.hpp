#pragma once

// What a screen reader is told about a single-line text field (TextField, TextInput): its name,
// its states, and its text, which is the mask characters whenever the echo mode hides what was
// typed, with the password state. The name is Accessible.name, or else the field's own `labelText`
// property: Qt 6.4 blanks Accessible.name on a password field (so it is heard unnamed), and its
// own interface hands the typed text in the clear to any client of the Text interface. Qt picks a field's interface
// once, as soon as its Accessible attached object is made, which can be before its echo mode is set; so this one serves
// every field and looks at the echo mode on each call.
//
//   TextFieldAccessible::install();   // once Qt Quick is loaded; again is harmless

#include <QAccessibleObject>

class QQuickItem;

namespace mossgate {

class TextFieldAccessible : public QAccessibleObject,
                            public QAccessibleTextInterface,
                            public QAccessibleActionInterface {
  public:
    explicit TextFieldAccessible(QQuickItem* field);

    // Puts this interface in front of Qt Quick's own for every text field made from now on.
    static void install();

    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Text: a masked field's mask, never its typed text; cursor and selection are the field's own.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Action: taking the focus (AT-SPI's GrabFocus goes through it).
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QQuickItem* field() const;
    bool masked() const;
    QString shownText() const;
    // The character, word or sentence (or the whole line) before, at or after `offset`, for `step`
    // -1, 0 or 1.
    QString piece(int offset, QAccessible::TextBoundaryType boundaryType, int step, int* startOffset,
                  int* endOffset) const;
    QVariant attachedProperty(const char* name) const;
};

}  // namespace mossgate
