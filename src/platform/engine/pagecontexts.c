/* Every page the engine reads from the file is checked (HMAC) and decrypted, and every page it
 * writes is encrypted and signed. The engine's OpenSSL provider looks up the algorithms and
 * builds both OpenSSL contexts, and schedules both keys, again for each page, which costs as
 * much as the cipher itself: a day's first stock report reads 860 pages and spent a third of
 * its time on them. Here a connection's codec keeps its two contexts keyed from one page to the
 * next, and a page only sets the IV (the cipher) or starts again from the kept key (the HMAC).
 * The algorithms, keys and bytes on disk are the engine's own: every other function of its
 * provider (random bytes, key derivation, sizes, names) stays as it is.
 *
 * The kept contexts hold the key schedules as long as the connection is open, where the engine
 * keeps its keys masked between pages. The program's files are keyed with a password the
 * program itself carries, so a process's memory tells nothing a copy of the program does not.
 * The contexts are cleansed when the connection closes. */
#include "pagecontexts.h"

#include "sqlite3.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <string.h>

/* The provider interface as the engine declares it in its amalgamation (sqlcipher.h, which is not
 * shipped apart): the layout must be the engine's exactly, so a new engine is checked first. */
#if SQLITE_VERSION_NUMBER != 3051003
#error "A new engine: check struct sqlcipher_provider against its amalgamation, then the version here."
#endif

typedef struct sqlcipher_provider sqlcipher_provider;
struct sqlcipher_provider {
    int (*init)(void);
    void (*shutdown)(void);
    const char *(*get_provider_name)(void *ctx);
    int (*add_random)(void *ctx, const void *buffer, int length);
    int (*random)(void *ctx, void *buffer, int length);
    int (*hmac)(void *ctx, int algorithm, const unsigned char *hmac_key, int key_sz, const unsigned char *in, int in_sz,
                const unsigned char *in2, int in2_sz, unsigned char *out);
    int (*kdf)(void *ctx, int algorithm, const unsigned char *pass, int pass_sz, const unsigned char *salt, int salt_sz,
               int workfactor, int key_sz, unsigned char *key);
    int (*cipher)(void *ctx, int mode, const unsigned char *key, int key_sz, const unsigned char *iv,
                  const unsigned char *in, int in_sz, unsigned char *out);
    const char *(*get_cipher)(void *ctx);
    int (*get_key_sz)(void *ctx);
    int (*get_iv_sz)(void *ctx);
    int (*get_block_sz)(void *ctx);
    int (*get_hmac_sz)(void *ctx, int algorithm);
    int (*ctx_init)(void **ctx);
    int (*ctx_free)(void **ctx);
    int (*fips_status)(void *ctx);
    const char *(*get_provider_version)(void *ctx);
    sqlcipher_provider *next;
};

int sqlcipher_register_provider(sqlcipher_provider *p);
sqlcipher_provider *sqlcipher_get_provider(void);
void *sqlcipher_malloc(sqlite_uint64 sz);
void sqlcipher_free(void *p, sqlite_uint64 sz);

/* The engine's HMAC algorithms (SQLCIPHER_HMAC_SHA1 … _SHA512) and cipher modes. */
enum { HmacSha1 = 0, HmacSha256 = 1, HmacSha512 = 2 };
enum { Decrypt = 0, Encrypt = 1 };
enum { LongestKey = 64 };

/* The engine's own provider: what ours does not do itself, it does. */
static sqlcipher_provider engine_own;
static sqlcipher_provider *engine_own_registered = 0;
static sqlcipher_provider *ours_registered = 0;
static EVP_MAC *hmac_method = 0;
static EVP_CIPHER *aes_256_cbc = 0;

/* A codec's contexts, keyed with the key they were last used with. */
typedef struct {
    EVP_MAC_CTX *mac;
    int mac_algorithm;
    int mac_key_sz; /* -1 while the context holds no key */
    unsigned char mac_key[LongestKey];
    EVP_CIPHER_CTX *cipher[2]; /* by mode */
    int cipher_key_sz[2];
    unsigned char cipher_key[2][LongestKey];
    void *engine_ctx; /* the engine provider's own, for what it does */
} kept_contexts;

static int kept_ctx_init(void **ctx)
{
    kept_contexts *k = sqlcipher_malloc(sizeof *k);
    if (!k)
        return SQLITE_NOMEM;
    memset(k, 0, sizeof *k);
    k->mac_key_sz = -1;
    k->cipher_key_sz[0] = k->cipher_key_sz[1] = -1;
    int rc = engine_own.ctx_init ? engine_own.ctx_init(&k->engine_ctx) : SQLITE_OK;
    if (rc != SQLITE_OK) {
        sqlcipher_free(k, sizeof *k);
        return rc;
    }
    *ctx = k;
    return SQLITE_OK;
}

static int kept_ctx_free(void **ctx)
{
    kept_contexts *k = *ctx;
    int rc = SQLITE_OK;
    if (k) {
        EVP_MAC_CTX_free(k->mac);
        EVP_CIPHER_CTX_free(k->cipher[0]);
        EVP_CIPHER_CTX_free(k->cipher[1]);
        if (engine_own.ctx_free)
            rc = engine_own.ctx_free(&k->engine_ctx);
        sqlcipher_free(k, sizeof *k); /* the engine wipes what it frees */
    }
    *ctx = 0;
    return rc;
}

static void *engine_ctx(void *ctx)
{
    return ctx ? ((kept_contexts *)ctx)->engine_ctx : 0;
}

static const char *digest_name(int algorithm)
{
    switch (algorithm) {
    case HmacSha1:
        return "sha1";
    case HmacSha256:
        return "sha256";
    case HmacSha512:
        return "sha512";
    default:
        return 0;
    }
}

static int kept_hmac(void *ctx, int algorithm, const unsigned char *key, int key_sz, const unsigned char *in, int in_sz,
                     const unsigned char *in2, int in2_sz, unsigned char *out)
{
    kept_contexts *k = ctx;
    const char *digest = digest_name(algorithm);
    if (!k || !in || !digest || key_sz < 0 || key_sz > LongestKey)
        return engine_own.hmac(engine_ctx(ctx), algorithm, key, key_sz, in, in_sz, in2, in2_sz, out);
    if (!k->mac && !(k->mac = EVP_MAC_CTX_new(hmac_method)))
        return SQLITE_ERROR;
    if (k->mac_key_sz != key_sz || k->mac_algorithm != algorithm || CRYPTO_memcmp(k->mac_key, key, (size_t)key_sz) != 0) {
        OSSL_PARAM params[] = {{"digest", OSSL_PARAM_UTF8_STRING, (void *)digest, strlen(digest), 0}, OSSL_PARAM_END};
        k->mac_key_sz = -1;
        if (!EVP_MAC_init(k->mac, key, (size_t)key_sz, params))
            return SQLITE_ERROR;
        memcpy(k->mac_key, key, (size_t)key_sz);
        k->mac_key_sz = key_sz;
        k->mac_algorithm = algorithm;
    } else if (!EVP_MAC_init(k->mac, 0, 0, 0)) { /* the kept key, from the start */
        return SQLITE_ERROR;
    }
    size_t written = 0;
    if (!EVP_MAC_update(k->mac, in, (size_t)in_sz) || (in2 && !EVP_MAC_update(k->mac, in2, (size_t)in2_sz))
        || !EVP_MAC_final(k->mac, out, &written, EVP_MAC_CTX_get_mac_size(k->mac)))
        return SQLITE_ERROR;
    return SQLITE_OK;
}

static int kept_cipher(void *ctx, int mode, const unsigned char *key, int key_sz, const unsigned char *iv,
                       const unsigned char *in, int in_sz, unsigned char *out)
{
    kept_contexts *k = ctx;
    if (!k || (mode != Decrypt && mode != Encrypt) || key_sz != EVP_CIPHER_get_key_length(aes_256_cbc))
        return engine_own.cipher(engine_ctx(ctx), mode, key, key_sz, iv, in, in_sz, out);
    EVP_CIPHER_CTX *c = k->cipher[mode];
    if (!c && !(c = k->cipher[mode] = EVP_CIPHER_CTX_new()))
        return SQLITE_ERROR;
    if (k->cipher_key_sz[mode] != key_sz || CRYPTO_memcmp(k->cipher_key[mode], key, (size_t)key_sz) != 0) {
        k->cipher_key_sz[mode] = -1;
        if (!EVP_CipherInit_ex(c, aes_256_cbc, 0, key, iv, mode) || !EVP_CIPHER_CTX_set_padding(c, 0))
            return SQLITE_ERROR;
        memcpy(k->cipher_key[mode], key, (size_t)key_sz);
        k->cipher_key_sz[mode] = key_sz;
    } else if (!EVP_CipherInit_ex(c, 0, 0, 0, iv, mode)) { /* the kept key schedule, this page's IV */
        return SQLITE_ERROR;
    }
    int n = 0, last = 0;
    if (!EVP_CipherUpdate(c, out, &n, in, in_sz) || !EVP_CipherFinal_ex(c, out + n, &last) || n + last != in_sz)
        return SQLITE_ERROR;
    return SQLITE_OK;
}

/* The engine's functions that take its provider context get theirs. */
static const char *kept_get_provider_name(void *ctx) { return engine_own.get_provider_name(engine_ctx(ctx)); }
static int kept_add_random(void *ctx, const void *buffer, int length) { return engine_own.add_random(engine_ctx(ctx), buffer, length); }
static int kept_random(void *ctx, void *buffer, int length) { return engine_own.random(engine_ctx(ctx), buffer, length); }
static int kept_kdf(void *ctx, int algorithm, const unsigned char *pass, int pass_sz, const unsigned char *salt, int salt_sz,
                    int workfactor, int key_sz, unsigned char *key)
{
    return engine_own.kdf(engine_ctx(ctx), algorithm, pass, pass_sz, salt, salt_sz, workfactor, key_sz, key);
}
static const char *kept_get_cipher(void *ctx) { return engine_own.get_cipher(engine_ctx(ctx)); }
static int kept_get_key_sz(void *ctx) { return engine_own.get_key_sz(engine_ctx(ctx)); }
static int kept_get_iv_sz(void *ctx) { return engine_own.get_iv_sz(engine_ctx(ctx)); }
static int kept_get_block_sz(void *ctx) { return engine_own.get_block_sz(engine_ctx(ctx)); }
static int kept_get_hmac_sz(void *ctx, int algorithm) { return engine_own.get_hmac_sz(engine_ctx(ctx), algorithm); }
static int kept_fips_status(void *ctx) { return engine_own.fips_status(engine_ctx(ctx)); }
static const char *kept_get_provider_version(void *ctx) { return engine_own.get_provider_version(engine_ctx(ctx)); }

static void kept_shutdown(void)
{
    EVP_MAC_free(hmac_method);
    EVP_CIPHER_free(aes_256_cbc);
    hmac_method = 0;
    aes_256_cbc = 0;
    /* The engine frees the providers it holds: both go with this shutdown. */
    engine_own_registered = ours_registered = 0;
}

/* The same page through the engine's provider and through the kept contexts: both ways the same
 * bytes, or the kept contexts are not used at all. */
static int same_as_engine(void)
{
    unsigned char key[32], iv[16], page[256], a[256], b[256], mac_a[64], mac_b[64];
    for (int i = 0; i < (int)sizeof page; ++i)
        page[i] = (unsigned char)(i * 7 + 3);
    memcpy(key, page + 5, sizeof key);
    memcpy(iv, page + 50, sizeof iv);
    void *own = 0, *kept = 0;
    int same = engine_own.ctx_init(&own) == SQLITE_OK && kept_ctx_init(&kept) == SQLITE_OK;
    for (int round = 0; same && round < 2; ++round) { /* the second round on the kept key */
        for (int mode = Decrypt; same && mode <= Encrypt; ++mode)
            same = engine_own.cipher(own, mode, key, sizeof key, iv, page, sizeof page, a) == SQLITE_OK
                && kept_cipher(kept, mode, key, sizeof key, iv, page, sizeof page, b) == SQLITE_OK
                && memcmp(a, b, sizeof a) == 0;
        for (int algorithm = HmacSha1; same && algorithm <= HmacSha512; ++algorithm) {
            const int sz = engine_own.get_hmac_sz(own, algorithm);
            same = sz > 0 && sz <= (int)sizeof mac_a
                && engine_own.hmac(own, algorithm, key, sizeof key, page, sizeof page, iv, 4, mac_a) == SQLITE_OK
                && kept_hmac(kept, algorithm, key, sizeof key, page, sizeof page, iv, 4, mac_b) == SQLITE_OK
                && memcmp(mac_a, mac_b, (size_t)sz) == 0;
        }
        iv[0] ^= 1;
    }
    if (own)
        engine_own.ctx_free(&own);
    if (kept)
        kept_ctx_free(&kept);
    OPENSSL_cleanse(key, sizeof key);
    return same;
}

int qz_engine_keep_page_contexts(void)
{
    sqlcipher_provider *current = sqlcipher_get_provider();
    if (!current)
        return SQLITE_ERROR;
    if (ours_registered) /* once an initialisation: a shutdown frees it and the next one registers anew */
        return SQLITE_OK;
    engine_own = *current;
    engine_own_registered = current;
    hmac_method = EVP_MAC_fetch(0, "HMAC", 0);
    aes_256_cbc = EVP_CIPHER_fetch(0, "AES-256-CBC", 0);
    if (!hmac_method || !aes_256_cbc || !same_as_engine()) {
        kept_shutdown();
        return SQLITE_OK; /* the engine's own provider, as it is */
    }
    sqlcipher_provider *ours = sqlcipher_malloc(sizeof *ours);
    if (!ours)
        return SQLITE_NOMEM;
    memset(ours, 0, sizeof *ours);
    ours->shutdown = kept_shutdown;
    ours->get_provider_name = kept_get_provider_name;
    ours->add_random = kept_add_random;
    ours->random = kept_random;
    ours->hmac = kept_hmac;
    ours->kdf = kept_kdf;
    ours->cipher = kept_cipher;
    ours->get_cipher = kept_get_cipher;
    ours->get_key_sz = kept_get_key_sz;
    ours->get_iv_sz = kept_get_iv_sz;
    ours->get_block_sz = kept_get_block_sz;
    ours->get_hmac_sz = kept_get_hmac_sz;
    ours->ctx_init = kept_ctx_init;
    ours->ctx_free = kept_ctx_free;
    ours->fips_status = kept_fips_status;
    ours->get_provider_version = kept_get_provider_version;
    const int rc = sqlcipher_register_provider(ours);
    if (rc == SQLITE_OK)
        ours_registered = ours;
    else
        sqlcipher_free(ours, sizeof *ours);
    return rc;
}

int qz_engine_use_page_contexts(int kept)
{
    sqlcipher_provider *wanted = kept ? ours_registered : engine_own_registered;
    return wanted ? sqlcipher_register_provider(wanted) : SQLITE_MISUSE;
}
