// Questions a save must put to the user, asked without holding the write lock. A posting that
// meets a question it has no answer for stops with the question; the caller's save rolls back;
// RunWithQuestions asks it (outside any transaction), records the answer and runs the whole
// save again, this time with the answer known. Use it around every save, void or edit that
// posts stock; inside StoreUnderFreeNumber the writer stops on a posting that did not post (or needs
// an answer) by throwing SaveAbandoned (counters.h).
#pragma once

#include "data/reporter.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace qz::dao { class Database; }

namespace qz::data {

struct PostingQuestion {
    QString key;  // identifies the question across runs of the same save
    QString text; // shown as it stands
    int style = BoxStyle::YesNo | BoxStyle::Question | BoxStyle::DefaultButton1;
};

class PostingAnswers {
public:
    // The answer already given to the question with this key (true: Yes).
    std::optional<bool> answer(const QString& key) const;
    void record(const QString& key, bool yes);

    // The question that stopped the current run; at most one at a time.
    bool hasPending() const { return m_pending.has_value(); }
    const PostingQuestion& pending() const { return *m_pending; }
    void setPending(const PostingQuestion& question) { m_pending = question; }
    PostingQuestion takePending();

    // The answer when known. Otherwise, outside a transaction, asks at once and records the
    // answer; inside one, keeps the question as pending and returns nothing: the caller must
    // stop, and the save must roll back and be run again.
    std::optional<bool> ask(dao::Database& db, const PostingQuestion& question);

    // How many questions were put to the user.
    int asked() const { return m_asked; }

private:
    friend bool RunWithQuestions(dao::Database&, const std::function<bool(PostingAnswers&)>&);
    bool askNow(const PostingQuestion& question);

    QHash<QString, bool> m_answers;
    std::optional<PostingQuestion> m_pending;
    int m_asked = 0;
};

// Runs save until it finishes without a pending question and returns its result. save must
// do all its writing inside its own transaction and leave none open when it returns; when it
// stops for a question it returns false and has rolled back. Between runs the question is
// asked with a message box while no transaction is open on db. A save that returns with a
// pending question but still inside a transaction is a programming error: the question is not
// asked and the result is false.
bool RunWithQuestions(dao::Database& db, const std::function<bool(PostingAnswers&)>& save);

} // namespace qz::data
