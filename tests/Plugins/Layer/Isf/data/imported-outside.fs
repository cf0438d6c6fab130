/*{ "IMPORTED": [ { "NAME": "up", "PATH": "../x.png" }, { "NAME": "absolute", "PATH": "/etc/x.png" }, { "NAME": "backNoise", "PATH": "textures\\noise.png" } ] }*/
