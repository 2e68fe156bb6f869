# shellcheck shell=bash
# A throwaway code-signing certificate for the tests that sign the program.

# qf_throwaway_certificate DIR: a self-signed code-signing certificate, valid
# for two days, as DIR/cert.pem with its key DIR/key.pem, and both in
# DIR/cert.p12 under the password in DIR/password.
qf_throwaway_certificate() {
    local dir=$1
    mkdir -p "$dir" &&
        openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Quillfern Release Test" \
            -addext "extendedKeyUsage=codeSigning" -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null &&
        printf 'release-test-password' >"$dir/password" &&
        openssl pkcs12 -export -inkey "$dir/key.pem" -in "$dir/cert.pem" \
            -passout file:"$dir/password" -out "$dir/cert.p12"
}
