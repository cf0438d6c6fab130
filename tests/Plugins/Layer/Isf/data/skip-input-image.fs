/*{ "INPUTS": [ { "NAME": "inputImage", "TYPE": "image", "LABEL": "Source" }, { "NAME": "other", "TYPE": "float", "LABEL": "Input Image" } ] }*/
