// A realistic large data file for the benchmarks: ~5,000 drugs with Chinese names, store rooms,
// suppliers and customers, 200,000 batch rows keyed in posting style and 1,000,000 document
// lines over the eight kinds (10 lines a document). Writing it takes a while, so it is made
// once under /tmp and copied from there while it still holds the right row counts.
#pragma once

#include <QString>

struct sqlite3;

namespace qz::bench {

struct LargeDataShape {
    static constexpr int Drugs = 5000;
    static constexpr int Rooms = 5;
    static constexpr int Suppliers = 200;
    static constexpr int Customers = 1000;
    static constexpr int BatchRows = 200000;     // 40 per drug
    static constexpr int DocumentLines = 1000000;
    static constexpr int LinesPerDocument = 10;
};

// The drug code of drug i (0 <= i < Drugs) and the store-room code of room r (0 <= r < Rooms).
QString LargeDataDrugCode(int i);
QString LargeDataRoomCode(int r);
// The batch j (0..39) of drug i: its room, batch number and purchase price.
struct LargeDataBatch {
    QString room;
    QString batch;
    double price;
};
LargeDataBatch LargeDataBatchOf(int drug, int j);

// Keys a plain engine connection on a data file as the dao layer opens it: the main password,
// and for a file of 1 KiB pages (its size no multiple of 4 KiB) that page size. Before any read.
int KeyAsTheProgram(sqlite3* db, const QString& path);

// Writes the large data file at path (the cached copy when there is one). Returns the seconds
// it took to write the cache, 0 when the cache was reused.
double MakeLargeDataFile(const QString& path);

} // namespace qz::bench
