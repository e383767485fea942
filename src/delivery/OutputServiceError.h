/*
 * Declares the output error codes and the lookup of their text.
 */
#pragma once

#include <QString>

enum class OutputServiceError {
    empty,
};

QString message(OutputServiceError error);
