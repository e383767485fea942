#pragma once

#include <QString>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

// softmax(q · Kᵀ / √d) · V in double for every query and head, with the tolerance each output
// gets: the f32 rounding of the scores (a few units of 2⁻²⁴ of Σ |q · k| over the head), which
// moves each weight by as much relative to itself, and `sumError` for the sums over the keys.
struct AttentionReference {
    std::vector<double> values;
    std::vector<double> tolerances;

    // The queries are nq rows of heads · headSize values. key(j, i) and value(j, i) give value i of
    // key or value row j as the attention reads it (after any rounding of its own); query row i
    // sees the first visible(i) keys.
    template <class Key, class Value, class Visible>
    static AttentionReference of(const std::vector<float>& queries, int nq, int heads, int headSize,
                                 Key key, Value value, Visible visible, double sumError) {
        const int state = heads * headSize;
        AttentionReference e{std::vector<double>(static_cast<size_t>(nq) * state),
                             std::vector<double>(static_cast<size_t>(nq) * state)};
        const double scale = 1.0 / std::sqrt(static_cast<double>(headSize));
        for (int i = 0; i < nq; ++i) {
            const int keys = visible(i);
            for (int h = 0; h < heads; ++h) {
                const int column = h * headSize;
                const float* q = queries.data() + static_cast<size_t>(i) * state + column;
                std::vector<double> weights(static_cast<size_t>(keys));
                double magnitude = 0.0;
                for (int j = 0; j < keys; ++j) {
                    double score = 0.0;
                    double terms = 0.0;
                    for (int d = 0; d < headSize; ++d) {
                        const double term = q[d] * scale * key(j, column + d);
                        score += term;
                        terms += std::fabs(term);
                    }
                    weights[j] = score;
                    magnitude = std::max(magnitude, terms);
                }
                const double top = *std::max_element(weights.begin(), weights.end());
                double sum = 0.0;
                for (double& w : weights) {
                    w = std::exp(w - top);
                    sum += w;
                }
                const double scoreError = 4.0 * headSize * std::ldexp(magnitude, -24);
                for (int d = 0; d < headSize; ++d) {
                    double result = 0.0;
                    double largest = 0.0;
                    for (int j = 0; j < keys; ++j) {
                        const double v = value(j, column + d);
                        result += weights[j] / sum * v;
                        largest = std::max(largest, std::fabs(v));
                    }
                    const size_t at = static_cast<size_t>(i) * state + column + d;
                    e.values[at] = result;
                    e.tolerances[at] = largest * (2.0 * scoreError + sumError);
                }
            }
        }
        return e;
    }

    // The output of a version of the attention (`name`), nq rows ldo apart, against these values;
    // what lies past the state in each row must still be `untouched`.
    void check(const float* out, int nq, int ldo, int state, float untouched,
               const char* name) const {
        for (int i = 0; i < nq; ++i) {
            for (int j = 0; j < ldo; ++j) {
                const float actual = out[static_cast<size_t>(i) * ldo + j];
                if (j >= state) {
                    QCOMPARE(actual, untouched);
                    continue;
                }
                const size_t at = static_cast<size_t>(i) * state + j;
                QVERIFY2(std::fabs(actual - values[at]) <= tolerances[at],
                         qPrintable(QStringLiteral("%1: query %2, value %3: %4, expected %5 ± %6")
                                        .arg(QLatin1String(name))
                                        .arg(i)
                                        .arg(j)
                                        .arg(static_cast<double>(actual), 0, 'g', 9)
                                        .arg(values[at], 0, 'g', 9)
                                        .arg(tolerances[at], 0, 'g', 3)));
            }
        }
    }
};
