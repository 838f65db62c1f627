// A digest of one index entry, its values then its row id, that comes out the same whether the
// entry is read off the table's row or off the index: numbers by their value whatever the
// engine stored them as, texts and blobs by their bytes. A rebuild compares, per index, the sum
// over a table's rows with the sum over the index's entries: a row the index does not name, or
// names with other values, makes them differ.
//
// In SQL it is qz_entry(v1, …, vn), registered on every connection and never named in the
// schema; EntryDigest gives the same for values read off a page (FilePages::indexEntries). It
// has 32 bits, so that sum() over any table adds the digests without overflow.
#pragma once

#include <QVariantList>

namespace qz::dao {

quint32 EntryDigest(const QVariantList& values);

} // namespace qz::dao
