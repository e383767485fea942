#pragma once

#include "platform/MicrophonePermission.h"

// A microphone permission whose answers the test sets.
class FakeMicrophonePermission : public MicrophonePermission {
public:
    Status current = Status::notDetermined;
    Status answer = Status::denied; // what request() decides
    int requests = 0;

    Status status() const override { return current; }
    QCoro::Task<Status> request() override {
        ++requests;
        current = answer;
        co_return current;
    }
};
