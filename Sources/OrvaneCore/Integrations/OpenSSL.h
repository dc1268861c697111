#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace Orvane {

// The OpenSSL calls the integration tokens and the credential check make. The library is opened
// the first time they are needed (see SystemLibrary), so the programs start without loading it.
struct OpenSSL {
    decltype(&::BIO_free) BIO_free;
    decltype(&::BIO_new) BIO_new;
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
    decltype(&::BIO_s_mem) BIO_s_mem;
    decltype(&::BIO_ctrl) BIO_ctrl;
    decltype(&::BN_bn2binpad) BN_bn2binpad;
    decltype(&::d2i_ECDSA_SIG) d2i_ECDSA_SIG;
    decltype(&::ECDSA_SIG_free) ECDSA_SIG_free;
    decltype(&::ECDSA_SIG_get0_r) ECDSA_SIG_get0_r;
    decltype(&::ECDSA_SIG_get0_s) ECDSA_SIG_get0_s;
    decltype(&::ERR_clear_error) ERR_clear_error;
    decltype(&::EVP_DigestSign) EVP_DigestSign;
    decltype(&::EVP_DigestSignInit) EVP_DigestSignInit;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
    decltype(&::EVP_PKEY_Q_keygen) EVP_PKEY_Q_keygen;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free;
    decltype(&::EVP_PKEY_get_utf8_string_param) EVP_PKEY_get_utf8_string_param;
    decltype(&::EVP_PKEY_is_a) EVP_PKEY_is_a;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::PEM_read_bio_PrivateKey) PEM_read_bio_PrivateKey;
    decltype(&::PEM_write_bio_PrivateKey) PEM_write_bio_PrivateKey;

    // Opens the library on first use; throws OrvaneError when it can't.
    static const OpenSSL &calls();
};

} // namespace Orvane
