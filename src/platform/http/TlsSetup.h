#pragma once
// Client-side certificate and host-name checks on one TLS connection
// (shared by the HTTP and WebSocket clients).
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <string>

namespace pellino::platform::http {

// Sets SNI and makes the handshake fail unless the peer's certificate chains
// to a trusted authority and names `host` (a DNS name or an IP address).
inline bool PrepareTlsClient(SSL* ssl, const std::string& host) {
    boost::system::error_code ec;
    (void)boost::asio::ip::make_address(host, ec);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (!ec) {
        if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return false;
    } else {
        if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) return false;
        if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) return false;
    }
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    return true;
}

}  // namespace pellino::platform::http
