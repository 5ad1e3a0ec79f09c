#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// A search field over a list or tree of codes and names: what is typed narrows
// the rows to those whose code or help code begins with it or whose name holds
// it (letters in any case), and the first row that answers is highlighted at
// every key, so that Enter always takes the first match. The arrow and page
// keys in the field move the highlight in the list.
class ListFinder : public QObject {
    Q_OBJECT
public:
    // Each row to search carries its keys {code, name, help code} under KeysRole;
    // a row without keys (a heading) is shown only above a row that answers.
    static constexpr int KeysRole = Qt::UserRole + 40;
    static void SetKeys(QTreeWidgetItem* item, const QString& code, const QString& name, const QString& help = {});
    static bool Matches(const QStringList& keys, const QString& typed);

    ListFinder(QLineEdit* field, QTreeWidget* list, QObject* parent = nullptr);
    // Which answering rows may be highlighted (a leaf, say); all when unset.
    std::function<bool(QTreeWidgetItem*)> selectable;
    // Enter in the field.
    std::function<void()> enter;
    // Narrows the rows to the text (also run as the field's text changes).
    void apply(const QString& typed);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* m_field;
    QTreeWidget* m_list;
};
