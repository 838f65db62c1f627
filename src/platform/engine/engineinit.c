/* Runs once per process when the engine initialises, before any connection opens: every
 * connection of the program, its tools, tests and benchmarks gets the same cipher defaults,
 * whether it goes through the dao layer or opens the engine directly.
 *
 * Files keep the key derivation and HMAC of the earlier engine (its format 3), so every file
 * written before still opens with its password. Setting that compatibility resets the default
 * page size to 1 KiB, so the page size is set after it: new files get 4 KiB pages. A file of
 * 1 KiB pages is opened by setting the page size on its connection (the dao layer does).
 * Staging files attached with a key inherit these defaults, so they are never changed later.
 * Before them, every connection gets the page cipher that keeps its contexts (pagecontexts.c). */
#include "pagecontexts.h"
#include "sqlite3.h"

int sqlcipher_extra_init(const char *arg);

int qz_engine_init(const char *arg)
{
    int rc = sqlcipher_extra_init(arg);
    if (rc != SQLITE_OK)
        return rc;
    rc = qz_engine_keep_page_contexts();
    if (rc != SQLITE_OK)
        return rc;
    sqlite3 *db = 0;
    rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA cipher_default_compatibility = 3; PRAGMA cipher_default_page_size = 4096;", 0, 0, 0);
    sqlite3_close(db);
    return rc;
}

/* The engine tears itself down in a handler it registers with atexit when it first initialises,
 * and handlers run in the reverse order of their registration. Initialised lazily by the first
 * open, it would be torn down before any static object made earlier that still holds a
 * connection, and closing that connection at exit would then crash. Initialising it before main
 * puts its handler first, so it runs after every such object is gone. */
__attribute__((constructor)) static void qz_engine_start(void)
{
    sqlite3_initialize();
}
