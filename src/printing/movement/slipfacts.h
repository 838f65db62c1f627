// What the catalogue and the batch stock say about one slip line, read the same way by every
// movement and return slip: a seek on the catalogue's code index and one bound look-up of the
// batch, of several rooms holding it the document's own room first, then the oldest key.
#pragma once

#include <QString>
#include <QVariant>

namespace qz::printing {

struct SlipLineFacts {
    bool inCatalogue = false;
    QString form, maker, approval; // the catalogue's
    bool hasBatchRow = false;
    QString batchForm;
    QVariant expiry;
    bool batchInRoom = false;      // the batch row found is the document's room's
};

// The facts of the line with code and batch in room; withBatch false reads the catalogue only.
// A look-up the database refuses is thrown: the job ends with the driver's alert rather than
// printing the line as if nothing were known of it.
SlipLineFacts LookUpSlipLine(const QString& code, const QString& batch, const QString& room, bool withBatch);

} // namespace qz::printing
