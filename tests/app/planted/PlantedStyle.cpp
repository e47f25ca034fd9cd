// A style plugin that must never be loaded: it is put where a program must not look for plugins (a "plugins"
// folder in the folder the program is started from). Loaded, it says so and ends the process.
#include <QStylePlugin>

#include <cstdio>
#include <cstdlib>

class PlantedStyle : public QStylePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "planted.json")

public:
    QStyle* create(const QString&) override
    {
        std::fputs("planted plugin loaded\n", stdout);
        std::fflush(stdout);
        std::_Exit(3);
    }
};

#include "PlantedStyle.moc"
