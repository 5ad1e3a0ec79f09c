#pragma once
#include <QList>
#include <QString>

class QWidget;

// Every message box and Yes/No question of both programs goes through here, so
// that tests can see what was said and answer what was asked.
namespace Messages {

enum class Kind { Information, Refusal, Error, Question, SaveQuestion };

// The answers to "…已修改，保存吗？".
enum class Answer { Yes, No, Cancel };

struct Record {
    Kind kind;
    QString caption;
    QString text;
    // For a question: what Enter answers.
    bool defaultYes = true;
};

// Caption "提示", information icon.
void Info(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("提示"));
// Caption "提示", error icon: the user's input or request is refused.
void Refuse(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("提示"));
// Caption "错误", error icon: something failed.
void Error(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("错误"));
// Caption "询问"; true for Yes. Confirms the command the user just gave, so
// Enter answers "是".
bool Ask(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("询问"));
// The same question before a step that cannot be taken back (删除, 清空,
// 恢复, 结转): Enter answers "否", so a hurried key press loses nothing.
bool AskBeforeLoss(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("询问"));
// "…已修改，保存吗？": 是 saves, 否 goes on without saving, 取消 (and Esc)
// stays where the user was. Enter answers "是".
Answer AskSave(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("询问"));

// The text as a box shows it: line ends as "\n", a tab as a space, no other
// control character (a database's message may carry them). Every box and
// question passes its text through here.
QString Printable(const QString& text);

// The sink that shows the boxes; replaced by tests.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool show(QWidget* parent, const Record& r) = 0;
    // A question with 取消 besides 是 and 否; a sink that knows only Yes/No answers Yes or No.
    virtual Answer answer(QWidget* parent, const Record& r) { return show(parent, r) ? Answer::Yes : Answer::No; }
};
void SetSink(Sink* sink); // nullptr restores the real boxes

// Keeps every message; answers questions from a script (Yes when it runs out,
// unless told otherwise).
class Recorder : public Sink {
public:
    Recorder();
    ~Recorder() override;
    bool show(QWidget* parent, const Record& r) override;
    Answer answer(QWidget* parent, const Record& r) override;
    void answer(bool yes) { m_answers << yes; }
    // The next save question's answer (else the Yes/No script answers it).
    void answerSave(Answer a) { m_saveAnswers << a; }
    void setDefaultAnswer(bool yes) { m_default = yes; }
    QList<Record> records;
    QStringList texts() const;
    bool said(const QString& text) const;
    QString last() const { return records.isEmpty() ? QString() : records.last().text; }
    void clear() { records.clear(); }

private:
    QList<bool> m_answers;
    QList<Answer> m_saveAnswers;
    bool m_default = true;
};

} // namespace Messages
