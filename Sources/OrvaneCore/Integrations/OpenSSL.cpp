/*
 * Fills one table of typed function pointers by looking up each OpenSSL function by name in a
 * library opened at run time. Callers go through the table that calls() returns, and it stays the
 * same for the life of the process.
 */
#include "Integrations/OpenSSL.h"

#include "Support/SystemLibrary.h"

namespace Orvane {

const OpenSSL &OpenSSL::calls()
{
    static SystemLibrary library(ORVANE_CRYPTO_LIBRARY);
#define ORVANE_SSL_CALL(name) library.function<decltype(::name)>(#name)
    // The initialisers are positional, so they must keep the order of the struct's members.
    // ECDSA_SIG_get0_r and ECDSA_SIG_get0_s share a type, so swapping them would still compile.
    static const OpenSSL calls{
        ORVANE_SSL_CALL(BIO_free),
        ORVANE_SSL_CALL(BIO_new),
        ORVANE_SSL_CALL(BIO_new_mem_buf),
        ORVANE_SSL_CALL(BIO_s_mem),
        ORVANE_SSL_CALL(BIO_ctrl),
        ORVANE_SSL_CALL(BN_bn2binpad),
        ORVANE_SSL_CALL(d2i_ECDSA_SIG),
        ORVANE_SSL_CALL(ECDSA_SIG_free),
        ORVANE_SSL_CALL(ECDSA_SIG_get0_r),
        ORVANE_SSL_CALL(ECDSA_SIG_get0_s),
        ORVANE_SSL_CALL(ERR_clear_error),
        ORVANE_SSL_CALL(EVP_DigestSign),
        ORVANE_SSL_CALL(EVP_DigestSignInit),
        ORVANE_SSL_CALL(EVP_MD_CTX_free),
        ORVANE_SSL_CALL(EVP_MD_CTX_new),
        ORVANE_SSL_CALL(EVP_PKEY_Q_keygen),
        ORVANE_SSL_CALL(EVP_PKEY_free),
        ORVANE_SSL_CALL(EVP_PKEY_get_utf8_string_param),
        ORVANE_SSL_CALL(EVP_PKEY_is_a),
        ORVANE_SSL_CALL(EVP_sha256),
        ORVANE_SSL_CALL(PEM_read_bio_PrivateKey),
        ORVANE_SSL_CALL(PEM_write_bio_PrivateKey),
    };
#undef ORVANE_SSL_CALL
    return calls;
}

} // namespace Orvane
