#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <vector>

// A row of white bars that follow the microphone level, the newest sample at the right. Each
// bar springs to its new height on its own (response 0.22 s, damping fraction 0.7).
class DesignWaveform : public QWidget {
    Q_OBJECT
public:
    // Bar heights, as fractions, while fewer samples than bars exist.
    static constexpr std::array<double, 9> restHeights{0.3, 0.65, 1.0,  0.8, 0.55,
                                                       0.9, 0.45, 0.75, 0.35};
    static constexpr int barWidth = 3;
    static constexpr int barSpacing = 3;
    static constexpr double springResponse = 0.22;
    static constexpr double springDamping = 0.7;

    DesignWaveform(const QList<float>& samples, int bars, double minHeight, double maxHeight,
                   QWidget* parent = nullptr);

    void setSamples(const QList<float>& samples);
    // The height bar `index` (0-based, from the left) is heading for.
    double heightFor(int index) const;
    // The height bar `index` shows now, on its way there.
    double shownHeight(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Spring {
        double position = 0.0;
        double velocity = 0.0;
    };
    void step();

    QList<float> m_samples;
    int m_bars;
    double m_minHeight;
    double m_maxHeight;
    std::vector<Spring> m_springs;
    QTimer m_frames;
    QElapsedTimer m_clock;
};
