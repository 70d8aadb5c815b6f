# HTTP and WebSocket clients on Boost.Beast, TLS through OpenSSL.
find_package(Boost 1.81 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
target_link_libraries(pellino_platform PUBLIC Boost::headers PRIVATE OpenSSL::SSL Threads::Threads)
# Asio is used with one thread per io_context; no Boost libraries to link.
target_compile_definitions(pellino_platform PUBLIC BOOST_ASIO_NO_DEPRECATED)
