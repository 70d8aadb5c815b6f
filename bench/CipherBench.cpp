// The room connection's send path for a typical game event (envelope JSON, AES-256-CBC, Base64)
// against raw OpenSSL AES-CBC plus Base64 of the same bytes. scripts/bench prints the ratio.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>

#include "net/wire/PayloadCipher.h"
#include "net/wire/RoomRecords.h"

namespace {
using namespace pellino;

constexpr const char* kKey = "0123456789abcdef0123456789ABCDEF";

// A pawn move as the game sends it: who moved which pawn how far, and what it met.
struct PawnMove {
    app::NullableString UserId = "100042";
    int PlayerPos = 2;
    int PawnIndex = 3;
    int DiceNumber = 5;
    int Position = 23;
    bool IsKill = true;
    app::NullableString KilledUserId = "100077";
    int KilledPawnIndex = 1;
    bool IsSafe = false;
    double BetAmount = 10;

    static constexpr auto Fields() {
        using T = PawnMove;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, PlayerPos), PELLINO_FIELD(T, PawnIndex),
                               PELLINO_FIELD(T, DiceNumber), PELLINO_FIELD(T, Position), PELLINO_FIELD(T, IsKill),
                               PELLINO_FIELD(T, KilledUserId), PELLINO_FIELD(T, KilledPawnIndex),
                               PELLINO_FIELD(T, IsSafe), PELLINO_FIELD(T, BetAmount));
    }
};

std::string Envelope(const PawnMove& move) {
    net::BaseDataModel e;
    e.Type = net::RequestType::EVENT;
    e.RoomId = "CASH_LUDO_ONLINE_CLASSIC_10_7f3a";
    e.LobbyId = "CASH_LUDO_ONLINE_CLASSIC_2_10";
    e.Method = "7";
    e.Data = app::ToRawJson(move);
    return app::ToJson(e);
}

void EncodeEncryptBase64(benchmark::State& state) {
    auto cipher = net::PayloadCipher::Create(kKey);
    PawnMove move;
    for (auto _ : state) {
        std::string wire = cipher->Encrypt(Envelope(move));
        benchmark::DoNotOptimize(wire);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Envelope(move).size()));
}
BENCHMARK(EncodeEncryptBase64);

// The two halves of the send path on their own.
void EncodeOnly(benchmark::State& state) {
    PawnMove move;
    for (auto _ : state) benchmark::DoNotOptimize(Envelope(move));
}
BENCHMARK(EncodeOnly);
void EncryptOnly(benchmark::State& state) {
    auto cipher = net::PayloadCipher::Create(kKey);
    const std::string plain = Envelope(PawnMove{});
    for (auto _ : state) benchmark::DoNotOptimize(cipher->Encrypt(plain));
}
BENCHMARK(EncryptOnly);

// The same bytes through OpenSSL alone: one context with its key schedule, IV reset per message.
void RawOpenSslAesCbcBase64(benchmark::State& state) {
    const std::string plain = Envelope(PawnMove{});
    unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey), iv);
    std::string out(plain.size() + 16, '\0');
    for (auto _ : state) {
        int n = 0, tail = 0;
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
        std::string b64(4 * ((static_cast<std::size_t>(n + tail) + 2) / 3) + 1, '\0');
        int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                  reinterpret_cast<const unsigned char*>(out.data()), n + tail);
        b64.resize(static_cast<std::size_t>(len));
        benchmark::DoNotOptimize(b64);
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(RawOpenSslAesCbcBase64);

// The receiving side for reference: Base64, decrypt and parse the envelope.
void DecryptParse(benchmark::State& state) {
    auto cipher = net::PayloadCipher::Create(kKey);
    const std::string wire = cipher->Encrypt(Envelope(PawnMove{}));
    for (auto _ : state) {
        auto text = cipher->Decrypt(wire);
        auto env = app::ParseRecord<net::BaseDataModel>(*text);
        benchmark::DoNotOptimize(env);
    }
}
BENCHMARK(DecryptParse);

}  // namespace

BENCHMARK_MAIN();
