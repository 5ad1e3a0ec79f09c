#include "common/widgets/messages.h"
#include "common/widgets/upgradenotes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>

#include "common/schemaversion.h"

namespace Messages {

namespace {
class BoxSink : public Sink {
public:
    bool show(QWidget* parent, const Record& r) override
    {
        switch (r.kind) {
        case Kind::Information:
            QMessageBox::information(parent, r.caption, r.text);
            return true;
        case Kind::Refusal:
        case Kind::Error:
            QMessageBox::critical(parent, r.caption, r.text);
            return true;
        case Kind::Question:
        case Kind::SaveQuestion:
            return QMessageBox::question(parent, r.caption, r.text, QMessageBox::Yes | QMessageBox::No,
                                         r.defaultYes ? QMessageBox::Yes : QMessageBox::No)
                == QMessageBox::Yes;
        }
        return false;
    }
    Answer answer(QWidget* parent, const Record& r) override
    {
        if (r.kind != Kind::SaveQuestion)
            return Sink::answer(parent, r);
        QMessageBox box(QMessageBox::Question, r.caption, r.text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                        parent);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
        }
    }
};
BoxSink g_box;
Sink* g_sink = nullptr;
Sink& sink() { return g_sink ? *g_sink : g_box; }
} // namespace

void SetSink(Sink* s) { g_sink = s; }

void TellSchemaUpgrades(QWidget* parent)
{
    const QStringList notes = SchemaVersion::TakeNotes();
    if (!notes.isEmpty())
        Info(parent, notes.join('\n'));
}

QString Printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\r') {
            // "\r\n" and a lone "\r" (a database's or an old text's line end) are one line break.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                continue;
            out += u'\n';
        } else if (ch == u'\t')
            out += u' ';
        else if (ch == u'\n' || !(ch.category() == QChar::Other_Control))
            out += ch;
    }
    return out;
}

void Info(QWidget* p, const QString& t, const QString& c) { sink().show(p, {Kind::Information, c, Printable(t)}); }
void Refuse(QWidget* p, const QString& t, const QString& c) { sink().show(p, {Kind::Refusal, c, Printable(t)}); }
void Error(QWidget* p, const QString& t, const QString& c) { sink().show(p, {Kind::Error, c, Printable(t)}); }
bool Ask(QWidget* p, const QString& t, const QString& c) { return sink().show(p, {Kind::Question, c, Printable(t), true}); }
bool AskBeforeLoss(QWidget* p, const QString& t, const QString& c)
{
    return sink().show(p, {Kind::Question, c, Printable(t), false});
}

Answer AskSave(QWidget* p, const QString& t, const QString& c) { return sink().answer(p, {Kind::SaveQuestion, c, Printable(t), true}); }

Recorder::Recorder() { SetSink(this); }
Recorder::~Recorder()
{
    if (g_sink == this)
        SetSink(nullptr);
}

bool Recorder::show(QWidget*, const Record& r)
{
    records << r;
    if (r.kind != Kind::Question && r.kind != Kind::SaveQuestion)
        return true;
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return m_default;
}

Answer Recorder::answer(QWidget* parent, const Record& r)
{
    if (r.kind != Kind::SaveQuestion || m_saveAnswers.isEmpty())
        return Sink::answer(parent, r);
    records << r;
    return m_saveAnswers.takeFirst();
}

QStringList Recorder::texts() const
{
    QStringList t;
    for (const Record& r : records)
        t << r.text;
    return t;
}

bool Recorder::said(const QString& text) const { return texts().contains(text); }

} // namespace Messages
