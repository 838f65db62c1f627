/* The engine's page cipher with its OpenSSL contexts kept from one page to the next
 * (pagecontexts.c). */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the kept contexts the engine's provider for every connection opened after it, once they
 * give the same bytes as the engine's own; runs in the engine's initialisation (engineinit.c). */
int qz_engine_keep_page_contexts(void);

/* Which of the two the connections opened from here on use: the kept contexts (1) or the engine's
 * own provider (0). Files written either way are the same files. */
int qz_engine_use_page_contexts(int kept);

#ifdef __cplusplus
}
#endif
