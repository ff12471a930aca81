#pragma once
// A timer component on the process timer service (real or fake clock): while
// enabled with a positive interval it fires OnTimer every interval, on the main
// thread. Enabled from the start, 1000 ms, as the platform's timer is; setting the
// interval restarts the count, enabling an enabled timer changes nothing.

#include "platform/rtl/TimerService.h"
#include "platform/ui/Component.h"

namespace ui {

class Timer : public Component {
public:
    explicit Timer(Component* owner = nullptr);
    ~Timer() override;
    QString ClassName() const override { return QStringLiteral("TTimer"); }

    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);

    TNotifyEvent OnTimer;

private:
    void Restart();
    int m_interval = 1000;
    bool m_enabled = true;
    rtl::TimerId m_id = 0;
};

}  // namespace ui
