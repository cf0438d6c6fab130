// A shared object that is no plug-in: it exports no plug-in factory.

extern "C" int notAPluginAnswer()
{
    return 7;
}
