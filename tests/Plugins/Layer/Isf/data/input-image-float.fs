/*{ "INPUTS": [ { "NAME": "inputImage", "TYPE": "float" } ] }*/
