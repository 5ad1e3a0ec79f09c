#include "common/widgets/messages.h"

#include <QMessageBox>
#include <QStringList>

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
            return QMessageBox::question(parent, r.caption, r.text, QMessageBox::Yes | QMessageBox::No,
                                         r.defaultYes ? QMessageBox::Yes : QMessageBox::No)
                == QMessageBox::Yes;
        }
        return false;
    }
};
BoxSink g_box;
Sink* g_sink = nullptr;
Sink& sink() { return g_sink ? *g_sink : g_box; }
} // namespace

void SetSink(Sink* s) { g_sink = s; }

void Info(QWidget* p, const QString& t, const QString& c) { sink().show(p, {Kind::Information, c, t}); }
void Refuse(QWidget* p, const QString& t, const QString& c) { sink().show(p, {Kind::Refusal, c, t}); }
void Error(QWidget* p, const QString& t, const QString& c) { sink().show(p, {Kind::Error, c, t}); }
bool Ask(QWidget* p, const QString& t, const QString& c) { return sink().show(p, {Kind::Question, c, t, true}); }
bool AskBeforeLoss(QWidget* p, const QString& t, const QString& c)
{
    return sink().show(p, {Kind::Question, c, t, false});
}

Recorder::Recorder() { SetSink(this); }
Recorder::~Recorder()
{
    if (g_sink == this)
        SetSink(nullptr);
}

bool Recorder::show(QWidget*, const Record& r)
{
    records << r;
    if (r.kind != Kind::Question)
        return true;
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return m_default;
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
