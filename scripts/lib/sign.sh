# Signs a release file with osslsigncode when a code-signing certificate is
# given, the same way for the program and for the Windows Installer package.
# Source it, then call qf_sign_check first and qf_sign_file for each file.
#
#   QF_SIGN_PKCS12         PKCS#12 file holding the certificate and its private key
#   QF_SIGN_PASSWORD_FILE  file holding the PKCS#12 password (required with QF_SIGN_PKCS12)
#   QF_SIGN_TIMESTAMP_URL  RFC 3161 time-stamp server (optional)
#   QF_SIGN_CAFILE         CA certificates the signature is verified against
#                          (default: the system's, /etc/ssl/certs/ca-certificates.crt)

# qf_sign_check: fails (status 1, the reason on stderr) when the signing
# variables are set but unusable; checked before anything is built.
qf_sign_check() {
    [ -n "${QF_SIGN_PKCS12:-}" ] || return 0
    if [ ! -f "$QF_SIGN_PKCS12" ]; then
        echo "QF_SIGN_PKCS12: no such file: $QF_SIGN_PKCS12" >&2
        return 1
    fi
    if [ -z "${QF_SIGN_PASSWORD_FILE:-}" ] || [ ! -f "$QF_SIGN_PASSWORD_FILE" ]; then
        echo "QF_SIGN_PASSWORD_FILE must name the file that holds the certificate's password" >&2
        return 1
    fi
}

# qf_sign_file IN OUT DESCRIPTION LOG: OUT is IN signed (SHA-256, with
# DESCRIPTION as the signature's name) and verified, or, without
# QF_SIGN_PKCS12, an unsigned copy; says which. Status 1 when signing or its
# verification failed (the verifier's words in LOG and on stderr).
qf_sign_file() {
    local in=$1 out=$2 description=$3 log=$4
    if [ -z "${QF_SIGN_PKCS12:-}" ]; then
        cp "$in" "$out"
        echo "QF_SIGN_PKCS12 is not set: this release is NOT signed"
        return 0
    fi
    local sign=(osslsigncode sign -pkcs12 "$QF_SIGN_PKCS12" -readpass "$QF_SIGN_PASSWORD_FILE" -h sha256
                -n "$description" -in "$in" -out "$out")
    [ -z "${QF_SIGN_TIMESTAMP_URL:-}" ] || sign+=(-ts "$QF_SIGN_TIMESTAMP_URL")
    if ! "${sign[@]}" >/dev/null; then
        echo "signing failed" >&2
        return 1
    fi
    local verify=(osslsigncode verify -in "$out")
    [ -z "${QF_SIGN_CAFILE:-}" ] || verify+=(-CAfile "$QF_SIGN_CAFILE")
    if ! "${verify[@]}" >"$log" 2>&1; then
        cat "$log" >&2
        echo "the signature does not verify" >&2
        return 1
    fi
    echo "signed (SHA-256${QF_SIGN_TIMESTAMP_URL:+, time-stamped by $QF_SIGN_TIMESTAMP_URL}) and verified"
}
