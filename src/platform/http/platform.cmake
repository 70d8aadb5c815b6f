# HTTP and WebSocket clients on Boost.Beast, TLS through OpenSSL.
find_package(Boost 1.81 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
find_package(Threads REQUIRED)

# pellino_boost_network: Asio and Beast compiled once (their separate-compilation mode),
# so the sources that use them only instantiate templates. The definitions are PUBLIC:
# every target that includes Asio or Beast must see the same ones, and all of them get
# Boost through pellino_platform.
add_library(pellino_boost_network STATIC ${CMAKE_CURRENT_LIST_DIR}/compiled/BoostNetworkSources.cpp)
target_link_libraries(pellino_boost_network PUBLIC Boost::headers OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
# Asio is used with one thread per io_context; no Boost libraries to link.
target_compile_definitions(pellino_boost_network PUBLIC BOOST_ASIO_NO_DEPRECATED
  BOOST_ASIO_SEPARATE_COMPILATION BOOST_BEAST_SEPARATE_COMPILATION)

target_link_libraries(pellino_platform PUBLIC pellino_boost_network PRIVATE OpenSSL::SSL Threads::Threads)
