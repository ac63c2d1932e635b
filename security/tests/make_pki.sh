#!/bin/sh
# Makes the test PKI in the directory given (made if absent) with the openssl
# command line (second to fourth arguments: the loopback ports of the GM
# leaves' OCSP responder, of the RSA leaves' one and of the GM leaves' CRL
# point; without the last two, the ports after the first): an SM2-with-SM3 chain (root, sub-CA, leaves, CRLs), an RSA
# chain, and the odd ones out the chain checks must refuse.
set -eu
out=$1
OCSP_PORT=${2:-18890}
RSA_OCSP_PORT=${3:-$((OCSP_PORT + 1))}
CRL_PORT=${4:-$((OCSP_PORT + 2))}
export OCSP_PORT RSA_OCSP_PORT CRL_PORT
mkdir -p "$out"
cd "$out"
mkdir -p issued
id=distid:1234567812345678

cat > ca.cnf <<'CNF'
[ca]
default_ca = ca_default
[ca_default]
dir = .
database = $ENV::CA_DB
new_certs_dir = issued
serial = $ENV::CA_SERIAL
crlnumber = $ENV::CA_CRLNUMBER
default_md = $ENV::CA_MD
default_days = 365
default_crl_days = 30
policy = any
unique_subject = no
copy_extensions = copy
[any]
commonName = supplied
[v3_ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[v3_leaf]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
authorityInfoAccess = OCSP;URI:http://127.0.0.1:$ENV::OCSP_PORT/gm
crlDistributionPoints = URI:ldap://127.0.0.1/cn=skipped, URI:http://127.0.0.1:$ENV::CRL_PORT/gm_sub_crl.der
[v3_rsa_leaf]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
authorityInfoAccess = OCSP;URI:http://127.0.0.1:$ENV::RSA_OCSP_PORT
[v3_plain]
basicConstraints = CA:false
CNF

# ca_init NAME FIRST: a database for the CA called NAME, serials from FIRST
# (apart per CA, so an OCSP query for another CA's certificate is unknown).
ca_init() {
  : > "$1.db"
  echo "$2" > "$1.serial"
  echo 01 > "$1.crlnumber"
}
# ca_env NAME MD
ca_env() {
  CA_DB=$1.db CA_SERIAL=$1.serial CA_CRLNUMBER=$1.crlnumber CA_MD=$2
  export CA_DB CA_SERIAL CA_CRLNUMBER CA_MD
}

sm2key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out "$1.key" 2>/dev/null; }
rsakey() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1.key" 2>/dev/null; }

# sm2_issue NAME CN CA EXT [ca options...]: an SM2 certificate NAME.pem
# signed by CA's key with SM2-with-SM3 under the standard identity.
sm2_issue() {
  name=$1 cn=$2 ca=$3 ext=$4
  shift 4
  sm2key "$name"
  openssl req -new -key "$name.key" -sm3 -sigopt "$id" -subj "/CN=$cn" -out "$name.csr"
  ca_env "$ca" sm3
  openssl ca -batch -config ca.cnf -notext -cert "$ca.pem" -keyfile "$ca.key" \
    -sigopt "$id" -vfyopt "$id" -extensions "$ext" -in "$name.csr" -out "$name.pem" "$@" 2>/dev/null
}

# The GM chain: root, sub-CA, a good leaf, an expired leaf, a revoked leaf.
sm2key gm_root
openssl req -new -x509 -key gm_root.key -sm3 -sigopt "$id" -subj "/CN=GM Root" \
  -days 3650 -addext "keyUsage=critical,keyCertSign,cRLSign" -out gm_root.pem
ca_init gm_root 1000
sm2_issue gm_sub "GM Sub CA" gm_root v3_ca
ca_init gm_sub 2000
sm2_issue gm_leaf "GM Leaf" gm_sub v3_leaf
sm2_issue gm_expired "GM Expired" gm_sub v3_leaf -startdate 200101000000Z -enddate 210101000000Z
sm2_issue gm_revoked "GM Revoked" gm_sub v3_leaf
# A leaf issued by the root directly.
sm2_issue gm_direct "GM Direct" gm_root v3_leaf
ca_env gm_sub sm3
openssl ca -batch -config ca.cnf -cert gm_sub.pem -keyfile gm_sub.key -revoke gm_revoked.pem 2>/dev/null
openssl ca -batch -config ca.cnf -cert gm_sub.pem -keyfile gm_sub.key -sigopt "$id" -gencrl \
  -out gm_sub_crl.pem 2>/dev/null
openssl crl -in gm_sub_crl.pem -outform DER -out gm_sub_crl.der
# One that was due again a day ago: made due a second later, it could still be fresh when a
# quick run read it.
openssl ca -batch -config ca.cnf -cert gm_sub.pem -keyfile gm_sub.key -sigopt "$id" -gencrl \
  -crl_lastupdate "$(date -u -d '2 days ago' +%Y%m%d%H%M%SZ)" \
  -crl_nextupdate "$(date -u -d '1 day ago' +%Y%m%d%H%M%SZ)" -out gm_sub_crl_stale.pem 2>/dev/null
openssl crl -in gm_sub_crl_stale.pem -outform DER -out gm_sub_crl_stale.der
# The same CRL with the signature's last byte changed (s stays an INTEGER).
python3 - <<'PY'
data = bytearray(open("gm_sub_crl.der", "rb").read())
data[-1] ^= 0x01
open("gm_sub_crl_badsig.der", "wb").write(data)
PY
# A root that is not self-signed: another SM2 CA certificate issued by gm_root.
sm2_issue gm_notself "GM Not Self" gm_root v3_ca

# The RSA chain: root, leaf, a revoked leaf and a CRL; a foreign root.
rsakey rsa_root
openssl req -new -x509 -key rsa_root.key -sha256 -subj "/CN=RSA Root" -days 3650 \
  -addext "keyUsage=critical,keyCertSign,cRLSign" -out rsa_root.pem
rsakey rsa_other
openssl req -new -x509 -key rsa_other.key -sha256 -subj "/CN=RSA Other" -days 3650 -out rsa_other.pem
ca_init rsa_root 3000
for leaf in rsa_leaf rsa_revoked; do
  rsakey "$leaf"
  openssl req -new -key "$leaf.key" -subj "/CN=$leaf" -out "$leaf.csr"
  ca_env rsa_root sha256
  openssl ca -batch -config ca.cnf -notext -cert rsa_root.pem -keyfile rsa_root.key \
    -extensions v3_rsa_leaf -in "$leaf.csr" -out "$leaf.pem" 2>/dev/null
done
# A leaf without an OCSP access location.
sm2_issue gm_plain "GM Plain" gm_sub v3_plain
ca_env rsa_root sha256
openssl ca -batch -config ca.cnf -cert rsa_root.pem -keyfile rsa_root.key -revoke rsa_revoked.pem 2>/dev/null
openssl ca -batch -config ca.cnf -cert rsa_root.pem -keyfile rsa_root.key -gencrl \
  -out rsa_root_crl.pem 2>/dev/null

for c in *.pem; do
  case $c in *_crl.pem | *_crl_*.pem) ;; *) openssl x509 -in "$c" -outform DER -out "${c%.pem}.der" ;; esac
done
