/*
 * Holds the answers of one save by question key and runs the save again until it leaves no
 * question pending. Outside a transaction a question is asked on the spot; inside one it is parked
 * for the loop. The runs share one PostingAnswers, so an earlier answer is found by its key.
 */
#include "data/postinganswers.h"

#include "data/reporter.h"
#include "platform/dao/database.h"

namespace qz::data {

std::optional<bool> PostingAnswers::answer(const QString& key) const
{
    const auto it = m_answers.constFind(key);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return it.value();
}

void PostingAnswers::record(const QString& key, bool yes)
{
    m_answers.insert(key, yes);
}

PostingQuestion PostingAnswers::takePending()
{
    // Needs a pending question: callers test hasPending first, as an empty optional must not be
    // dereferenced.
    PostingQuestion q = *m_pending;
    m_pending.reset();
    return q;
}

bool PostingAnswers::askNow(const PostingQuestion& question)
{
    ++m_asked;
    const bool yes = AskYesNo(question.text, question.style);
    record(question.key, yes);
    return yes;
}

std::optional<bool> PostingAnswers::ask(dao::Database& db, const PostingQuestion& question)
{
    if (const auto known = answer(question.key))
        return known;
    if (db.transactionLevel() == 0)
        return askNow(question);
    m_pending = question;
    return std::nullopt;
}

bool RunWithQuestions(dao::Database& db, const std::function<bool(PostingAnswers&)>& save)
{
    PostingAnswers answers;
    for (;;) {
        const bool ok = save(answers);
        if (!answers.hasPending())
            return ok;
        if (db.transactionLevel() != 0) {
            Q_ASSERT_X(false, "RunWithQuestions", "the save left its transaction open with a question pending");
            return false;
        }
        // Taken out before the rerun, or a finished save would still look stopped.
        const PostingQuestion question = answers.takePending();
        if (answers.answer(question.key))
            return false; // asked again after its answer: the save would never finish
        // A save that meets two new questions inside its transaction runs three times.
        answers.askNow(question);
    }
}

} // namespace qz::data
