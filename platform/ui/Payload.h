// An owned, typed payload that a posted message carries (a card read, a print request). The message owns it
// until the handler takes it; when the target window or thread is gone, or its queue is dropped, the payload
// is freed with the message: never leaked, never used after it was freed.
#pragma once

#include <memory>

namespace ui {

class Payload {
  public:
    virtual ~Payload() = default;
};

template <class T>
class PayloadOf : public Payload {
  public:
    explicit PayloadOf(std::unique_ptr<T> value) : value(std::move(value)) {}
    std::unique_ptr<T> value;
};

template <class T>
std::unique_ptr<Payload> MakePayload(std::unique_ptr<T> value) {
    return std::make_unique<PayloadOf<T>>(std::move(value));
}

// The value if the payload is of type T (it is moved out), else null.
template <class T>
std::unique_ptr<T> TakePayload(std::unique_ptr<Payload>& payload) {
    auto* typed = dynamic_cast<PayloadOf<T>*>(payload.get());
    return typed == nullptr ? nullptr : std::move(typed->value);
}

}  // namespace ui
