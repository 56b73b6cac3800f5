#include "comm/files/THashPipe.h"

THashPipe::THashPipe(std::size_t bufferSize) : Pool(Buffers, std::vector<char>(bufferSize)) {
    for (auto& b : Pool)
        Free.push_back(&b);
    sha256_init(&Ctx);
    Worker = std::jthread([this](std::stop_token stop) { Run(stop); });
}

THashPipe::~THashPipe() {
    Worker.request_stop();
    { std::lock_guard<std::mutex> hold(Lock); }
    Changed.notify_all();
}

std::vector<char>& THashPipe::Take() {
    std::unique_lock<std::mutex> hold(Lock);
    Changed.wait(hold, [&] { return !Free.empty(); });
    std::vector<char>* b = Free.front();
    Free.pop_front();
    return *b;
}

void THashPipe::Give(std::vector<char>& buffer, std::size_t offset, std::size_t size) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Queue.push_back({&buffer, offset, size});
    }
    Changed.notify_all();
}

void THashPipe::Return(std::vector<char>& buffer) {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Free.push_back(&buffer);
    }
    Changed.notify_all();
}

TransferMessages::TDigest THashPipe::Digest() {
    std::unique_lock<std::mutex> hold(Lock);
    Changed.wait(hold, [&] { return Queue.empty() && !Busy; });
    TransferMessages::TDigest d{};
    sha256_digest(&Ctx, d.size(), d.data()); // also starts the context afresh
    return d;
}

void THashPipe::Run(std::stop_token stop) {
    std::unique_lock<std::mutex> hold(Lock);
    while (true) {
        Changed.wait(hold, [&] { return !Queue.empty() || stop.stop_requested(); });
        if (Queue.empty())
            return;
        TWork w = Queue.front();
        Queue.pop_front();
        Busy = true;
        hold.unlock();
        sha256_update(&Ctx, w.Size, reinterpret_cast<const uint8_t*>(w.Buffer->data() + w.Offset));
        hold.lock();
        Busy = false;
        Free.push_back(w.Buffer);
        Changed.notify_all();
    }
}
