# The certificates of a lab server, made for the occasion: a CA of its own, a server certificate
# it signed for HOST and ADDRESS, and a self-signed "stranger" certificate for the same names,
# which no trust store of the lab knows. Sourced by the setup scripts that serve TLS.
#
#   lab_make_pki FOLDER CA_NAME HOST ADDRESS LOG
#
# FOLDER gets ca.crt, server.crt/.key and stranger.crt/.key; openssl's output goes to LOG.
# Returns openssl's failure.
lab_make_pki() {
    local pki=$1 ca_name=$2 host=$3 address=$4 log=$5
    mkdir -p "$pki"
    (
        cd "$pki"
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$ca_name" \
            -keyout ca.key -out ca.crt
        openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" -keyout server.key -out server.csr
        printf 'subjectAltName=DNS:%s,IP:%s\n' "$host" "$address" >server.ext
        openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
            -extfile server.ext -out server.crt
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$host" \
            -addext "subjectAltName=DNS:$host,IP:$address" -keyout stranger.key -out stranger.crt
    ) >"$log" 2>&1
}
